#include "app/home/ui/connection_home.h"

#include <vector>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/accessibility/ui/user_actions.h"
#include "app/controls/ui/glyph_icon.h"
#include "app/controls/ui/icon_button.h"
#include "app/home/home_layout.h"
#include "app/home/ui/fit_labels.h"
#include "app/home/ui/flow_layout.h"
#include "app/home/ui/orvix_about.h"
#include "app/home/ui/recent_list.h"

namespace home {
namespace {

constexpr int kNoticeMs = 4000;

// The page's own light theme.
const char* const kLightTheme = R"(
home--ConnectionHome, home--ConnectionHome QScrollArea,
home--ConnectionHome QScrollArea > QWidget > QWidget { background: #ffffff; color: #1b1f24; }
home--ConnectionHome QPushButton[filled="true"], home--ConnectionHome QPushButton[outlined="true"] {
  min-width: 120px; min-height: 44px; border-radius: 9px; font-size: 15pt; font-weight: 600; padding: 0 14px; }
home--ConnectionHome QPushButton[filled="true"] { background: #1f6feb; color: #ffffff; border: none; }
home--ConnectionHome QPushButton[outlined="true"] { background: #ffffff; color: #1f6feb; border: 1px solid #9db8e8; }
home--ConnectionHome QFrame[card="true"] { border: 1px solid #dfe3e8; border-radius: 12px; background: #f7f9fc; }
home--ConnectionHome QLabel, home--ConnectionHome QCheckBox, home--ConnectionHome QRadioButton {
  color: #1b1f24; }
home--ConnectionHome QPushButton, home--ConnectionHome QToolButton {
  background: #f3f5f8; color: #1b1f24; border: 1px solid #c9d1d9; border-radius: 8px;
  padding: 4px 10px; }
home--ConnectionHome QPushButton:hover, home--ConnectionHome QToolButton:hover {
  background: #e8edf3; }
home--ConnectionHome QPushButton:disabled, home--ConnectionHome QToolButton:disabled {
  color: #8c959f; }
home--ConnectionHome QCheckBox::indicator {
  width: 14px; height: 14px; border: 1px solid #8c959f; border-radius: 3px; background: #ffffff; }
home--ConnectionHome QCheckBox::indicator:checked { background: #1f6feb; border-color: #1f6feb; }
home--ConnectionHome QLineEdit {
  background: #ffffff; color: #1b1f24; border: 1px solid #c9d1d9; border-radius: 8px; padding: 6px; }
home--ConnectionHome QLineEdit:focus { border: 1px solid #1f6feb; }
home--ConnectionHome QToolButton:checked { background: #dbe7fb; border: 1px solid #1f6feb; }
home--ConnectionHome home--RecentCard {
  border: 1px solid #dfe3e8; border-radius: 12px; background: #f7f9fc; }
home--ConnectionHome home--RecentCard:hover { background: #eef3fa; }
home--ConnectionHome home--RecentCard:focus { border: 1px solid #1f6feb; }
home--ConnectionHome QLabel[status="green"] { color: #1a7f37; }
)";

QLabel* text(const QString& s, QWidget* parent, double scale = 1.0, bool bold = false) {
  auto* l = new QLabel(s, parent);
  if (scale != 1.0 || bold) {
    QFont f = l->font();
    f.setPointSizeF(f.pointSizeF() * scale);
    if (bold) f.setWeight(QFont::Bold);
    l->setFont(f);
  }
  return l;
}

// A clipboard: the theme's paste icon when there is one, else the shared drawn glyph in the
// page's quiet grey.
QIcon pasteIcon() {
  QIcon themed = QIcon::fromTheme(QStringLiteral("edit-paste"));
  if (!themed.isNull()) return themed;
  return controls::glyphIcon(controls::Glyph::clipboard, QColor(0x57, 0x60, 0x6a));
}

}  // namespace

ConnectionHome::ConnectionHome(ConnectField& field, HomeActions actions, QWidget* hostPanel,
                               QWidget* transferButton, QWidget* parent)
    : QWidget(parent),
      field_(field),
      actions_(std::move(actions)),
      hostPanel_(hostPanel),
      transferButton_(transferButton),
      edit_(new QLineEdit(this)) {
  if (hostPanel != nullptr) hostPanel->setParent(this);
  setAttribute(Qt::WA_StyledBackground);  // the light background of the style sheet
  setStyleSheet(QString::fromLatin1(kLightTheme));
  QFont font = this->font();
  font.setFamilies({QStringLiteral("Roboto"), QStringLiteral("Noto Sans CJK SC")});
  setFont(font);
  edit_->setAccessibleName(QStringLiteral("设备 ID、IP 或邀请链接"));
  edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase |
                             Qt::ImhSensitiveData);
  hintIcon_ =
      edit_->addAction(style()->standardIcon(QStyle::SP_ComputerIcon), QLineEdit::LeadingPosition);
  // The icon only says what the field is for: a picture of a device, not a button.
  for (auto* b : edit_->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
    if (b->defaultAction() == hintIcon_) accessibility::presentAsImage(b, QStringLiteral("设备"));
  }
  // A trailing action goes before those added earlier: "清空" first, so the show/hide
  // button stands before it.
  clearAction_ = edit_->addAction(QIcon(), QLineEdit::TrailingPosition);
  revealAction_ = edit_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                   QLineEdit::TrailingPosition);
  connect(revealAction_, &QAction::triggered, this, [this] {
    revealed_ = !revealed_;
    syncField();
  });
  connect(clearAction_, &QAction::triggered, this, [this] {
    if (field_.text().isEmpty()) {
      paste();
    } else {
      field_.clear();
    }
  });
  connect(edit_, &QLineEdit::returnPressed, this, [this] {
    if (actions_.connect) actions_.connect();
  });
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& t) {
    field_.setValue({t, edit_->cursorPosition(), 0});
  });
  connect(&field_, &ConnectField::changed, this, &ConnectionHome::syncField);
  connect(&field_, &ConnectField::focusRequested, this, [this] {
    focusWanted_ = true;
    takeFocus();
  });
  syncField();
  rebuild();
}

void ConnectionHome::setHostPanel(QWidget* panel) {
  QWidget* old = hostPanel_.data();
  hostPanel_ = panel;
  QWidget* holder = old != nullptr ? old->parentWidget() : nullptr;
  if (panel != nullptr && holder != nullptr && holder != this && holder->layout() != nullptr) {
    // In place, so the page keeps its scroll positions and the field its focus.
    panel->setParent(holder);
    delete holder->layout()->replaceWidget(old, panel);
    panel->show();
  } else if (panel != nullptr) {
    panel->setParent(this);
    panel->hide();  // until the next build places it
  }
  delete old;
}

void ConnectionHome::setFacts(HomeFacts facts) {
  // (A host panel that no section holds yet needs a build too.)
  const bool panelPlaced = hostPanel_ == nullptr || hostPanel_->parentWidget() != this;
  if (content_ != nullptr && facts == facts_ && panelPlaced) return;
  facts_ = std::move(facts);
  rebuild();
}

void ConnectionHome::syncField() {
  const layout::FieldValue& v = field_.value();
  revealed_ = layout::revealedAfterChange(v.text, revealed_);
  const layout::FieldFacts f = layout::field(v.text, revealed_, compact_);
  if (edit_->text() != v.text) edit_->setText(v.text);
  if (v.selectionLength > 0) {
    edit_->setSelection(v.selectionStart, v.selectionLength);
  } else if (edit_->cursorPosition() != v.selectionStart) {
    edit_->setCursorPosition(v.selectionStart);
  }
  edit_->setEchoMode(f.masked ? QLineEdit::Password : QLineEdit::Normal);
  edit_->setPlaceholderText(f.hint);
  hintIcon_->setVisible(f.hintIcon);
  revealAction_->setVisible(!f.revealTip.isEmpty());
  revealAction_->setToolTip(f.revealTip);
  revealAction_->setText(f.revealTip);
  clearAction_->setIcon(f.clearButton ? style()->standardIcon(QStyle::SP_DialogCloseButton)
                                      : pasteIcon());
  const QString clearTip = f.clearButton ? QStringLiteral("清空") : QStringLiteral("从剪贴板粘贴");
  clearAction_->setToolTip(clearTip);
  clearAction_->setText(clearTip);
}

void ConnectionHome::paste() {
  const layout::FieldValue noted = field_.value();
  const QString read = QApplication::clipboard()->text();
  const layout::PasteOutcome outcome = layout::paste(noted, field_.value(), read);
  if (outcome.notice) {
    if (actions_.notice) actions_.notice(QStringLiteral("无法读取剪贴板，请手动输入。"), kNoticeMs);
    return;
  }
  if (!outcome.text) return;
  revealed_ = false;
  field_.setText(*outcome.text);
  syncField();
  edit_->setFocus();
}

void ConnectionHome::takeFocus() {
  // A page that is not shown yet (just made for the way back from the viewer) takes the
  // focus when it is.
  if (!focusWanted_ || !edit_->isVisible()) return;
  focusWanted_ = false;
  edit_->setFocus(Qt::OtherFocusReason);
}

void ConnectionHome::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  takeFocus();
}

void ConnectionHome::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The layouts follow the width; only a change of arrangement builds the page anew.
  if (shapeFor(event->size().width()) != builtShape_) {
    rebuild();
  } else if (leftPanel_ != nullptr) {
    leftPanel_->setFixedWidth(layout::leftPanelWidth(event->size().width()));
  }
}

bool ConnectionHome::eventFilter(QObject* watched, QEvent* event) {
  if (watched == remote_ && event->type() == QEvent::Resize) {
    const bool compact = layout::compactField(remote_->width());
    if (compact != compact_) {
      compact_ = compact;
      syncField();
    }
  }
  return QWidget::eventFilter(watched, event);
}

ConnectionHome::Shape ConnectionHome::shapeFor(int width) {
  return {layout::twoColumns(width), layout::aboutLabelled(width), layout::footerNote(width)};
}

namespace {

// A scroll area for one column of the body: its content takes the viewport's width (and
// never asks for more than it is given), and it only ever scrolls down.
QScrollArea* column(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidget(content);
  return scroll;
}

}  // namespace

void ConnectionHome::rebuild() {
  const int width = this->width();
  // What the user had: the field's focus, and how far each column was scrolled.
  const bool focused = edit_->hasFocus();
  const Shape before = builtShape_;
  std::vector<int> scrolled;
  if (content_ != nullptr) {
    for (const QScrollArea* area : content_->findChildren<QScrollArea*>())
      scrolled.push_back(area->verticalScrollBar()->value());
  }
  builtShape_ = shapeFor(width);
  // Keep the persistent and borrowed widgets out of the old content before it goes.
  edit_->setParent(this);
  for (QWidget* w : {hostPanel_.data(), transferButton_.data()}) {
    if (w != nullptr) w->setParent(this);
  }
  if (remote_ != nullptr) remote_->removeEventFilter(this);
  remote_ = nullptr;
  leftPanel_ = nullptr;
  recent_ = nullptr;
  delete layout();
  delete content_;
  content_ = new QWidget(this);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(content_);
  auto* rows = new QVBoxLayout(content_);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  rows->addWidget(topBar());

  auto* body = new QWidget(content_);
  auto* columns = new QHBoxLayout(body);
  columns->setContentsMargins(0, 0, 0, 0);
  columns->setSpacing(0);
  if (builtShape_.twoColumns) {
    leftPanel_ = column(localSection(), body);
    leftPanel_->setObjectName(QStringLiteral("localPanel"));
    leftPanel_->setFixedWidth(layout::leftPanelWidth(width));
    columns->addWidget(leftPanel_);
    auto* divider = new QFrame(body);
    divider->setFrameShape(QFrame::VLine);
    columns->addWidget(divider);
    columns->addWidget(column(remoteSection(), body), 1);
  } else {
    auto* inner = new QWidget();
    auto* stack = new QVBoxLayout(inner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->addWidget(remoteSection());
    stack->addWidget(localSection());
    stack->addStretch(1);
    columns->addWidget(column(inner, body));
  }
  rows->addWidget(body, 1);
  rows->addWidget(footer());
  content_->show();
  syncField();
  if (focused) edit_->setFocus(Qt::OtherFocusReason);
  if (before == builtShape_ && !scrolled.empty()) {
    // Once the new columns are laid out and as tall as their content.
    QTimer::singleShot(0, content_, [this, scrolled] {
      const auto areas = content_->findChildren<QScrollArea*>();
      for (qsizetype i = 0; i < areas.size() && i < qsizetype(scrolled.size()); ++i)
        areas[i]->verticalScrollBar()->setValue(scrolled[std::size_t(i)]);
    });
  }
}

QWidget* ConnectionHome::topBar() {
  auto* bar = new QWidget(content_);
  bar->setFixedHeight(layout::kTopBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  row->addWidget(new OrvixLogo(layout::kLogoSize, bar));
  auto* name = new FittedLabel(QStringLiteral("Velmora"), bar);
  QFont f = name->font();
  f.setPointSizeF(f.pointSizeF() * 1.4);
  f.setWeight(QFont::Bold);
  name->setFont(f);
  row->addWidget(name, 1);
  const auto about = [this] {
    if (actions_.about) actions_.about();
  };
  if (builtShape_.aboutLabelled) {
    auto* b = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation),
                              QStringLiteral("关于 Velmora"), bar);
    b->setFlat(true);
    connect(b, &QPushButton::clicked, this, about);
    row->addWidget(b);
  } else {
    auto* b = controls::iconButton(bar->style()->standardIcon(QStyle::SP_MessageBoxInformation),
                                   QStringLiteral("关于 Velmora"), bar);
    connect(b, &QToolButton::clicked, this, about);
    row->addWidget(b);
  }
  return bar;
}

QWidget* ConnectionHome::localSection() {
  auto* section = new QWidget();
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(16, 16, 16, 16);
  auto* device = new QHBoxLayout();
  auto* badge = new QLabel(section);
  badge->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(28, 28));
  device->addWidget(badge);
  auto* names = new QVBoxLayout();
  names->addWidget(text(QStringLiteral("本机设备"), section));
  auto* name = new ElidedLabel(facts_.deviceName, section);
  name->setToolTip(facts_.deviceName);
  names->addWidget(name);
  device->addLayout(names, 1);
  column->addLayout(device);

  column->addWidget(text(QStringLiteral("本机 ID"), section));
  auto* idRow = new QHBoxLayout();
  auto* id = new FittedLabel(layout::displayId(facts_.deviceId), section);
  QFont big = id->font();
  big.setPointSizeF(big.pointSizeF() * 1.8);
  big.setWeight(QFont::Bold);
  id->setFont(big);
  idRow->addWidget(id, 1);
  auto* copy = controls::iconButton(section->style()->standardIcon(QStyle::SP_FileLinkIcon),
                                    QStringLiteral("复制本机 ID"), section);
  connect(copy, &QToolButton::clicked, this, [this] {
    QApplication::clipboard()->setText(facts_.deviceId);
    if (actions_.notice) actions_.notice(QStringLiteral("本机 ID 已复制"), kNoticeMs);
  });
  idRow->addWidget(copy);
  column->addLayout(idRow);
  if (hostPanel_) {
    hostPanel_->setParent(section);
    column->addWidget(hostPanel_);
    hostPanel_->show();
  }
  column->addStretch(1);
  return section;
}

QWidget* ConnectionHome::remoteSection() {
  auto* outer = new QWidget();
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 16, 16, 16);
  auto* section = new QWidget(outer);
  section->setObjectName(QStringLiteral("remoteSection"));
  section->setMaximumWidth(layout::kRemoteMaxWidth);
  centre->addStretch(0);
  centre->addWidget(section, 1);
  centre->addStretch(0);
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(text(QStringLiteral("远程控制"), section, 1.4, true));
  if (facts_.selected) {
    auto* chip = new QHBoxLayout();
    chip->addWidget(new ElidedLabel(layout::displayId(*facts_.selected), section), 1);
    auto* remove =
        controls::iconButton(section->style()->standardIcon(QStyle::SP_DialogCloseButton),
                             QStringLiteral("取消选择"), section);
    connect(remove, &QToolButton::clicked, this, [this] {
      if (actions_.clearSelection) actions_.clearSelection();
    });
    chip->addWidget(remove);
    column->addLayout(chip);
  }
  edit_->setParent(section);
  edit_->setMinimumHeight(44);
  column->addWidget(edit_);
  edit_->show();
  // The transfer button and "连接" at the right end, wrapping when the row is too narrow.
  auto* buttons = new FlowLayout(layout::kCardGap, Qt::AlignRight);
  if (transferButton_) {
    transferButton_->setParent(section);
    buttons->addWidget(transferButton_);
    transferButton_->show();
  }
  auto* go = new QPushButton(QStringLiteral("连接"), section);
  go->setProperty("filled", true);
  go->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  go->setLayoutDirection(Qt::RightToLeft);  // the arrow after the label
  connect(go, &QPushButton::clicked, this, [this] {
    if (actions_.connect) actions_.connect();
  });
  buttons->addWidget(go);
  column->addLayout(buttons);
  auto* line = new QFrame(section);
  line->setFrameShape(QFrame::HLine);
  column->addWidget(line);
  RecentActions recent;
  recent.open = actions_.open;
  recent.forget = actions_.forget;
  recent.viewChosen = [this](bool grid) { grid_ = grid; };
  recent_ = new RecentList(facts_.hosts, grid_, actions_.hasInvite, recent, section);
  column->addWidget(recent_);
  column->addStretch(1);
  remote_ = section;
  remote_->installEventFilter(this);
  return outer;
}

QWidget* ConnectionHome::footer() {
  auto* bar = new QWidget(content_);
  bar->setFixedHeight(layout::kFooterHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 0, 16, 0);
  auto* dot = new QLabel(QStringLiteral("●"), bar);
  dot->setObjectName(QStringLiteral("shareDot"));
  dot->setStyleSheet(facts_.sharing ? QStringLiteral("QLabel#shareDot { color: #1a7f37; }")
                                    : QStringLiteral("QLabel#shareDot { color: #8c959f; }"));
  dot->setAccessibleName(QString());
  row->addWidget(dot);
  row->addWidget(
      text(facts_.sharing ? QStringLiteral("正在共享本机") : QStringLiteral("本机未共享"), bar));
  row->addStretch(1);
  if (builtShape_.footerNote) {
    row->addWidget(new ElidedLabel(QStringLiteral("连接记录不保存密码或邀请链接"), bar));
  }
  return bar;
}

}  // namespace home
