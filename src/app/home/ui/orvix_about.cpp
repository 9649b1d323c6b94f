#include "app/home/ui/orvix_about.h"

#include <algorithm>

#include <QAccessibleWidget>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace home {
namespace {

QLabel* label(const QString& text, QWidget* parent, double scale = 1.0, bool bold = false,
              const char* colour = nullptr) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setPointSizeF(f.pointSizeF() * scale);
  if (bold) f.setWeight(QFont::Bold);
  l->setFont(f);
  if (colour != nullptr) {
    l->setObjectName(QStringLiteral("colouredText"));
    l->setStyleSheet(
        QStringLiteral("QLabel#colouredText { color: %1; }").arg(QLatin1String(colour)));
  }
  return l;
}

QString fullVersion() {
  return QString::fromUtf8(kVersion) + QStringLiteral(" (") + QString::fromUtf8(kBuild) +
         QLatin1Char(')');
}

// The logo is decoration: screen readers are told there is nothing to present (blank
// space, which they pass over, with no name, not shown). Qt lists every child widget in the
// accessibility tree and offers no way to leave one out, so this is as far out of it as a
// widget gets; no role at all would reach assistive technology as an invalid object.
class DecorativeLogo final : public QAccessibleWidget {
 public:
  explicit DecorativeLogo(QWidget* logo) : QAccessibleWidget(logo, QAccessible::Whitespace) {}
  QString text(QAccessible::Text) const override { return {}; }
  QAccessible::State state() const override {
    QAccessible::State s;
    s.invisible = true;
    return s;
  }
  int childCount() const override { return 0; }
};

QAccessibleInterface* logoAccessible(const QString& className, QObject* object) {
  if (className != QLatin1String("home::OrvixLogo") || !object->isWidgetType()) return nullptr;
  return new DecorativeLogo(static_cast<QWidget*>(object));
}

}  // namespace

OrvixLogo::OrvixLogo(int size, QWidget* parent) : QLabel(parent) {
  static const bool installed = [] {
    QAccessible::installFactory(logoAccessible);
    return true;
  }();
  (void)installed;
  setFixedSize(size, size);
  const QPixmap logo(QStringLiteral(":/assets/Velmora.png"));
  if (!logo.isNull()) {
    const int pixels = static_cast<int>(size * devicePixelRatio());
    setPixmap(logo.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  }
  setScaledContents(true);
}

bool writeSystemClipboard(const QString& text) {
  QClipboard* clipboard = QApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text);
  return clipboard->text() == text;
}

AboutDialog::AboutDialog(QWidget* parent, ClipboardWriter writer)
    : QDialog(parent), writer_(std::move(writer)) {
  setWindowTitle(QStringLiteral("关于 Velmora"));
  setModal(true);
  setMaximumWidth(kMaxWidth);
  // Style sheets do not pass colours on: every widget of the dialog takes the light ones.
  setStyleSheet(QStringLiteral(
      "home--AboutDialog, home--AboutDialog QWidget { background: #ffffff; color: #1b1f24; }"
      "home--AboutDialog QPushButton[flat=\"true\"] { color: #1f6feb; border: none; }"
      "home--AboutDialog QPushButton[filled=\"true\"] { background: #1f6feb; color: #ffffff;"
      " border: none; border-radius: 9px; min-height: 40px; padding: 0 14px; }"));
  QFont font = this->font();
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC")});
  setFont(font);

  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);

  auto* header = new QHBoxLayout();
  header->addWidget(label(QStringLiteral("关于 Velmora"), body, 0.9));
  header->addStretch(1);
  auto* close = new QToolButton(body);
  close->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  close->setToolTip(QStringLiteral("关闭"));
  close->setAccessibleName(QStringLiteral("关闭"));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  column->addLayout(header);
  column->addWidget(new OrvixLogo(54, body), 0, Qt::AlignHCenter);
  column->addWidget(label(QStringLiteral("Velmora"), body, 2.0, true), 0, Qt::AlignHCenter);
  column->addWidget(label(QStringLiteral("远程桌面与 AI 自动化"), body), 0, Qt::AlignHCenter);

  auto* facts = new QGridLayout();
  const QString values[3][2] = {{QStringLiteral("版本"), QString::fromUtf8(kVersion)},
                                {QStringLiteral("构建号"), QString::fromUtf8(kBuild)},
                                {QStringLiteral("平台"), platformName()}};
  for (int i = 0; i < 3; ++i) {
    facts->addWidget(label(values[i][0], body, 0.85, false, "#6e7781"), 0, i);
    facts->addWidget(label(values[i][1], body, 1.0, true), 1, i);
    facts->setColumnStretch(i, 1);
  }
  column->addLayout(facts);
  auto* line = new QFrame(body);
  line->setFrameShape(QFrame::HLine);
  column->addWidget(line);
  column->addWidget(label(QStringLiteral("开发公司"), body, 0.85, false, "#6e7781"));
  column->addWidget(label(QString::fromUtf8(kCompany), body));
  column->addWidget(label(QString::fromUtf8(kRights), body, 0.85));

  auto* buttons = new QHBoxLayout();
  auto* licenses = new QPushButton(QStringLiteral("开源许可"), body);
  licenses->setFlat(true);
  connect(licenses, &QPushButton::clicked, this, [this] {
    LicensePage page(this);
    page.exec();
  });
  buttons->addWidget(licenses);
  buttons->addStretch(1);
  copy_ = new QPushButton(body);
  copy_->setProperty("filled", true);
  connect(copy_, &QPushButton::clicked, this, &AboutDialog::copyVersion);
  buttons->addWidget(copy_);
  column->addLayout(buttons);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  render();
  // As tall as its content, within the window it opens over; it scrolls when that is short.
  const int wanted = body->sizeHint().height() + 2 * outer->contentsMargins().top();
  const QWidget* window = parent != nullptr ? parent->window() : nullptr;
  resize(kMaxWidth, window != nullptr ? std::min(wanted, window->height()) : wanted);
}

void AboutDialog::copyVersion() {
  label_.copiedOk(writer_ && writer_(aboutCopyText()));
  render();
}

void AboutDialog::render() {
  copy_->setText(label_.text());
  copy_->setIcon(style()->standardIcon(label_.copied() ? QStyle::SP_DialogApplyButton
                                                       : QStyle::SP_FileLinkIcon));
}

LicensePage::LicensePage(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("开源许可"));
  resize(720, 560);
  auto* column = new QVBoxLayout(this);
  column->addWidget(label(QStringLiteral("Velmora"), this, 1.6, true));
  column->addWidget(label(fullVersion(), this));
  column->addWidget(label(QString::fromUtf8(kLegalNotice), this, 0.9));
  auto* row = new QHBoxLayout();
  auto* names = new QListWidget(this);
  names->setAccessibleName(QStringLiteral("开源许可"));
  auto* text = new QTextBrowser(this);
  row->addWidget(names, 1);
  row->addWidget(text, 2);
  column->addLayout(row, 1);
  const std::vector<LicenseEntry> entries = collectLicenses();
  QStringList texts;
  for (const LicenseEntry& entry : entries) {
    names->addItem(entry.packages.join(QStringLiteral(", ")));
    texts.append(entry.paragraphs().join(QLatin1Char('\n')));
  }
  connect(names, &QListWidget::currentRowChanged, text, [text, texts](int current) {
    text->setPlainText(current >= 0 && current < texts.size() ? texts[current] : QString());
  });
  if (!entries.empty()) names->setCurrentRow(0);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(close, 0, Qt::AlignRight);
}

namespace {

// Covers the window the About dialog opens over and closes the dialog when that window is
// tapped, so a tap beside the dialog dismisses it. It draws nothing.
class TapBeside final : public QWidget {
 public:
  TapBeside(QWidget& window, QDialog& dialog) : QWidget(&window), dialog_(dialog) {
    setGeometry(window.rect());
    window.installEventFilter(this);  // follows the window's size
    raise();
    show();
  }

 protected:
  void mousePressEvent(QMouseEvent*) override { dialog_.reject(); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }

 private:
  QDialog& dialog_;
};

}  // namespace

void showOrvixAbout(QWidget* context) {
  AboutDialog dialog(context);
  QWidget* window = context != nullptr ? context->window() : nullptr;
  if (window == nullptr) {
    dialog.exec();
    return;
  }
  // Modal for everything but the tap beside it: the window below is covered instead of
  // blocked, so that tap can reach the cover and close the dialog.
  TapBeside cover(*window, dialog);
  dialog.setWindowModality(Qt::NonModal);
  QEventLoop loop;
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  dialog.show();
  loop.exec();
}

}  // namespace home
