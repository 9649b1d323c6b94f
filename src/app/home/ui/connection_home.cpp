#include "app/home/ui/connection_home.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/home/home_layout.h"
#include "app/home/ui/orvix_about.h"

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

QToolButton* iconButton(QStyle::StandardPixmap icon, const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setIcon(parent->style()->standardIcon(icon));
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  return b;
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
  revealAction_ = edit_->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                   QLineEdit::TrailingPosition);
  clearAction_ = edit_->addAction(QIcon(), QLineEdit::TrailingPosition);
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
  delete hostPanel_.data();
  hostPanel_ = panel;
  if (panel != nullptr) panel->setParent(this);
}

void ConnectionHome::setFacts(HomeFacts facts) {
  facts_ = std::move(facts);
  rebuild();
}

void ConnectionHome::syncField() {
  const layout::FieldValue& v = field_.value();
  revealed_ = layout::revealedAfterChange(v.text, revealed_);
  const bool compact = edit_->width() > 0 && layout::compactField(edit_->width());
  const layout::FieldFacts f = layout::field(v.text, revealed_, compact);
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
  clearAction_->setIcon(style()->standardIcon(f.clearButton ? QStyle::SP_DialogCloseButton
                                                            : QStyle::SP_DialogOpenButton));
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
  if (event->size().width() != builtWidth_) rebuild();
}

void ConnectionHome::rebuild() {
  const int width = this->width();
  builtWidth_ = width;
  // Keep the persistent and borrowed widgets out of the old content before it goes.
  edit_->setParent(this);
  for (QWidget* w : {hostPanel_.data(), transferButton_.data()}) {
    if (w != nullptr) w->setParent(this);
  }
  delete layout();
  delete content_;
  content_ = new QWidget(this);
  auto* page = new QVBoxLayout(this);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  page->addWidget(content_);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(topBar());

  auto* bodyHolder = new QWidget(content_);
  if (layout::twoColumns(width)) {
    auto* row = new QHBoxLayout(bodyHolder);
    auto* left = new QScrollArea(bodyHolder);
    left->setWidgetResizable(true);
    left->setFixedWidth(layout::leftPanelWidth(width));
    left->setWidget(localSection(true));
    auto* right = new QScrollArea(bodyHolder);
    right->setWidgetResizable(true);
    right->setWidget(remoteSection(width - layout::leftPanelWidth(width)));
    row->addWidget(left);
    row->addWidget(right, 1);
  } else {
    auto* one = new QVBoxLayout(bodyHolder);
    auto* scroll = new QScrollArea(bodyHolder);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    auto* stack = new QVBoxLayout(inner);
    stack->addWidget(remoteSection(width));
    stack->addWidget(localSection(false));
    stack->addStretch(1);
    scroll->setWidget(inner);
    one->addWidget(scroll);
  }
  column->addWidget(bodyHolder, 1);
  column->addWidget(footer());
  content_->show();
  syncField();
}

QWidget* ConnectionHome::topBar() {
  auto* bar = new QWidget(content_);
  bar->setFixedHeight(layout::kTopBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->addWidget(new OrvixLogo(layout::kLogoSize, bar));
  row->addWidget(text(QStringLiteral("Velmora"), bar, 1.4, true));
  row->addStretch(1);
  const auto about = [this] {
    if (actions_.about) actions_.about();
  };
  if (layout::aboutLabelled(width())) {
    auto* b = new QPushButton(style()->standardIcon(QStyle::SP_MessageBoxInformation),
                              QStringLiteral("关于 Velmora"), bar);
    b->setFlat(true);
    connect(b, &QPushButton::clicked, this, about);
    row->addWidget(b);
  } else {
    auto* b = iconButton(QStyle::SP_MessageBoxInformation, QStringLiteral("关于 Velmora"), bar);
    connect(b, &QToolButton::clicked, this, about);
    row->addWidget(b);
  }
  return bar;
}

QWidget* ConnectionHome::localSection(bool /*wide*/) {
  auto* section = new QWidget(content_);
  auto* column = new QVBoxLayout(section);
  auto* device = new QHBoxLayout();
  auto* badge = new QLabel(section);
  badge->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(28, 28));
  device->addWidget(badge);
  auto* names = new QVBoxLayout();
  names->addWidget(text(QStringLiteral("本机设备"), section));
  auto* name = text(facts_.deviceName, section);
  name->setToolTip(facts_.deviceName);
  name->setText(name->fontMetrics().elidedText(facts_.deviceName, Qt::ElideRight, 220));
  name->setAccessibleName(facts_.deviceName);
  names->addWidget(name);
  device->addLayout(names, 1);
  column->addLayout(device);

  column->addWidget(text(QStringLiteral("本机 ID"), section));
  auto* idRow = new QHBoxLayout();
  idRow->addWidget(text(layout::displayId(facts_.deviceId), section, 1.8, true), 1);
  auto* copy = iconButton(QStyle::SP_FileLinkIcon, QStringLiteral("复制本机 ID"), section);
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

QWidget* ConnectionHome::remoteSection(int available) {
  auto* outer = new QWidget(content_);
  auto* centre = new QHBoxLayout(outer);
  auto* section = new QWidget(outer);
  const int width = std::min(available, layout::kRemoteMaxWidth);
  section->setMaximumWidth(layout::kRemoteMaxWidth);
  centre->addStretch(0);
  centre->addWidget(section, 1);
  centre->addStretch(0);
  auto* column = new QVBoxLayout(section);
  column->addWidget(text(QStringLiteral("远程控制"), section, 1.4, true));
  if (facts_.selected) {
    auto* chip = new QHBoxLayout();
    chip->addWidget(text(layout::displayId(*facts_.selected), section));
    auto* remove = iconButton(QStyle::SP_DialogCloseButton, QStringLiteral("取消选择"), section);
    connect(remove, &QToolButton::clicked, this, [this] {
      if (actions_.clearSelection) actions_.clearSelection();
    });
    chip->addWidget(remove);
    chip->addStretch(1);
    column->addLayout(chip);
  }
  edit_->setParent(section);
  edit_->setMinimumHeight(44);
  column->addWidget(edit_);
  edit_->show();
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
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
  column->addWidget(history(width - 24));
  column->addStretch(1);
  return outer;
}

QWidget* ConnectionHome::history(int width) {
  auto* box = new QWidget(content_);
  auto* column = new QVBoxLayout(box);
  auto* header = new QHBoxLayout();
  auto* icon = new QLabel(box);
  icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18));
  header->addWidget(icon);
  header->addWidget(text(QStringLiteral("最近连接"), box, 1.1, true));
  header->addStretch(1);
  if (layout::viewButtons(width, static_cast<int>(facts_.hosts.size()))) {
    for (const bool cards : {true, false}) {
      auto* b =
          iconButton(cards ? QStyle::SP_FileDialogContentsView : QStyle::SP_FileDialogListView,
                     cards ? QStringLiteral("卡片视图") : QStringLiteral("列表视图"), box);
      b->setCheckable(true);
      b->setChecked(grid_ == cards);
      connect(b, &QToolButton::clicked, this, [this, cards] {
        grid_ = cards;
        rebuild();
      });
      header->addWidget(b);
    }
  }
  column->addLayout(header);
  if (facts_.hosts.isEmpty()) {
    auto* empty = new QFrame(box);
    empty->setProperty("card", true);
    auto* e = new QVBoxLayout(empty);
    e->addWidget(text(QStringLiteral("暂无连接记录"), empty, 1.0, true), 0, Qt::AlignHCenter);
    e->addWidget(text(QStringLiteral("成功连接的设备会显示在这里"), empty), 0, Qt::AlignHCenter);
    column->addWidget(empty);
    return box;
  }
  const int columns = layout::historyColumns(width, grid_);
  const int cardWidth = layout::cardWidth(width, columns);
  auto* grid = new QGridLayout();
  grid->setSpacing(layout::kCardGap);
  int index = 0;
  for (const QString& key : facts_.hosts) {
    auto* card = new QFrame(box);
    card->setProperty("card", true);
    card->setFixedWidth(std::max(cardWidth, 1));
    auto* row = new QHBoxLayout(card);
    if (layout::cardIcon(cardWidth, key)) {
      auto* desk = new QLabel(card);
      desk->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
      row->addWidget(desk);
    }
    const bool invited = actions_.hasInvite && actions_.hasInvite(key);
    auto* open = new QPushButton(
        layout::displayId(key) + QLatin1Char('\n') + layout::cardStatus(key, invited), card);
    open->setFlat(true);
    open->setAccessibleName(layout::displayId(key));
    open->setAccessibleDescription(layout::cardStatus(key, invited));
    open->setObjectName(QStringLiteral("savedOpen"));
    open->setStyleSheet(
        invited ? QStringLiteral("QPushButton#savedOpen { text-align: left; color: #1a7f37; }")
                : QStringLiteral("QPushButton#savedOpen { text-align: left; }"));
    connect(open, &QPushButton::clicked, this, [this, key] {
      if (actions_.open) actions_.open(key);
    });
    row->addWidget(open, 1);
    auto* remove = iconButton(QStyle::SP_DialogCloseButton, QStringLiteral("移除设备"), card);
    connect(remove, &QToolButton::clicked, this, [this, key] {
      if (actions_.forget) actions_.forget(key);
    });
    row->addWidget(remove);
    grid->addWidget(card, index / columns, index % columns);
    ++index;
  }
  column->addLayout(grid);
  return box;
}

QWidget* ConnectionHome::footer() {
  auto* bar = new QWidget(content_);
  bar->setFixedHeight(layout::kFooterHeight);
  auto* row = new QHBoxLayout(bar);
  auto* dot = new QLabel(QStringLiteral("●"), bar);
  dot->setObjectName(QStringLiteral("shareDot"));
  dot->setStyleSheet(facts_.sharing ? QStringLiteral("QLabel#shareDot { color: #1a7f37; }")
                                    : QStringLiteral("QLabel#shareDot { color: #8c959f; }"));
  dot->setAccessibleName(QString());
  row->addWidget(dot);
  row->addWidget(
      text(facts_.sharing ? QStringLiteral("正在共享本机") : QStringLiteral("本机未共享"), bar));
  row->addStretch(1);
  if (layout::footerNote(width())) {
    row->addWidget(text(QStringLiteral("连接记录不保存密码或邀请链接"), bar));
  }
  return bar;
}

}  // namespace home
