/*
 * Turns the item list that TransferState produces into widgets and sends the user's acts back to
 * that state. The state's callback runs render(), which updates the existing widgets in place
 * while the list keeps its shape and otherwise replaces them. Handlers only call the state; what
 * they changed shows up with the next render. widgets_ runs parallel to the item list by index,
 * which lets refresh() cast a widget by its item's kind. Paths come from a child picker dialog,
 * and the tool button at the end opens a new dialog for each click.
 */
#include "app/sharing/ui/transfer_dialog.h"

#include <utility>

#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include "app/sharing/ui/dialog_fit.h"
#include "app/sharing/ui/transfer_local_path_dialog.h"

namespace sharing {

namespace detail {

namespace {

using Item = TransferItem;

constexpr int kColumnWidth = 420;
constexpr int kItemGap = 12;
constexpr int kProgressSteps = 1000;

// The state gets this function as its way to copy. Reading the text back turns a silent refusal
// into false, as a missing clipboard does.
bool copyToClipboard(const QString& text) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (clipboard == nullptr) return false;
  clipboard->setText(text);
  return clipboard->text() == text;  // the platform may refuse silently
}

// Compares only what make() builds in for good: kind, action, the bold name style and the
// drop-down's choices. Text, check marks, icons, the enabled flag and progress are left out
// because refresh() can set them. Progress going from 0.1 to 0.2 therefore keeps the widgets,
// while a changed address list forces a rebuild.
bool sameShape(const std::vector<Item>& a, const std::vector<Item>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].action != b[i].action || a[i].name != b[i].name ||
        a[i].choices != b[i].choices)
      return false;
  return true;
}

// The standard icons come from the widget's own style. The copy icon has no fallback: where the
// icon theme lacks it, the icon is null and the button shows its text alone.
QIcon iconFor(QWidget* widget, Item::Icon icon) {
  switch (icon) {
    case Item::Icon::none:
      return {};
    case Item::Icon::folder:
      return widget->style()->standardIcon(QStyle::SP_DirOpenIcon);
    case Item::Icon::file:
      return widget->style()->standardIcon(QStyle::SP_FileIcon);
    case Item::Icon::copy:
      return QIcon::fromTheme(QStringLiteral("edit-copy"));
  }
  return {};
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setAutoDefault(false);  // Enter in the invitation field submits nothing
  button->setDefault(false);
  return button;
}

// No value means the length is unknown, and the bar runs in its busy form. Otherwise the share is
// shown in thousandths, rounded: 0.4567 gives 456.7 + 0.5 = 457.2, cut to 457.
void setProgress(QProgressBar* bar, std::optional<double> progress) {
  if (!progress) {
    bar->setRange(0, 0);  // busy
    return;
  }
  // Needed on each call, since an earlier busy phase may have left the range at 0 to 0.
  bar->setRange(0, kProgressSteps);
  bar->setValue(static_cast<int>(*progress * kProgressSteps + 0.5));
}

}  // namespace

// The widgets are built first and the state last, because render() uses the column, the notice and
// the action button.
Transfer::Transfer(FileRequest request, timing::UiClock& clock, QWidget* parent,
                   LocalPathState::Lister lister, std::string pickerStart)
    : QDialog(parent), lister_(std::move(lister)), pickerStart_(std::move(pickerStart)) {
  setWindowTitle(QStringLiteral("文件传输"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll_ = scroll;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column_ = new QWidget(scroll);
  column_->setFixedWidth(kColumnWidth);
  items_ = new QVBoxLayout(column_);
  items_->setContentsMargins(0, 0, 0, 0);
  items_->setSpacing(kItemGap);
  // The stretch stays the last entry of the layout and pushes the items to the top; rebuild()
  // counts on it being there.
  items_->addStretch();
  scroll->setWidget(column_);
  // The bar's width is added so that the fixed column still fits when the vertical scroll bar
  // appears; there is no horizontal one to reach a cut-off edge.
  scroll->setMinimumWidth(kColumnWidth + scroll->verticalScrollBar()->sizeHint().width());
  layout->addWidget(scroll, 1);
  notice_ = new QLabel(this);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setWordWrap(true);
  notice_->hide();
  layout->addWidget(notice_);
  auto* buttons = new QDialogButtonBox(this);
  action_ = plainButton(QStringLiteral("关闭"), this);
  buttons->addButton(action_, QDialogButtonBox::RejectRole);
  // The button box's rejected() signal is not connected, so this click is what closes the dialog.
  // It ends in done(), like the other ways to reject.
  connect(action_, &QPushButton::clicked, this, &QDialog::reject);
  layout->addWidget(buttons);

  // While the state is being constructed state_ is still null and render() ignores the callback.
  // From open() on, the callback renders at once.
  state_ = std::make_unique<TransferState>(std::move(request), clock, copyToClipboard,
                                           [this] { render(); });
  state_->open();
  render();
}

// Covers a dialog destroyed without passing through done(). The body runs before members and child
// widgets are destroyed, so the field and the state_ that its textChanged handler calls both still
// exist.
Transfer::~Transfer() {
  if (invite_ != nullptr) invite_->clear();
}

// The state is closed before the field is cleared. Clearing still reaches setInvite(), but
// render() returns early for a closed state, so no widgets are rebuilt on the way out.
void Transfer::done(int result) {
  state_->close();
  if (invite_ != nullptr) invite_->clear();
  QDialog::done(result);
}

// shownItems_ is replaced only after the comparison, as it must describe the widgets that exist at
// that moment. On the first call it is empty, so a list with items goes to rebuild().
void Transfer::render() {
  if (state_ == nullptr || state_->closed()) return;
  std::vector<Item> items = state_->content();
  if (sameShape(items, shownItems_))
    refresh(items);
  else
    rebuild(items);
  shownItems_ = std::move(items);
  notice_->setText(state_->notice());
  notice_->setVisible(!state_->notice().isEmpty());
  action_->setText(state_->actionText());
  // Progress ticks and new texts keep the shape and so do not resize the dialog.
  if (!sameShape(shownItems_, lastFitted_)) {  // a new shape of items: a new size
    fitToContent(*this, *scroll_);
    lastFitted_ = shownItems_;
  }
}

// Replaces the widgets one for one with the items, then lets refresh() fill in the changeable
// parts that make() leaves unset.
void Transfer::rebuild(const std::vector<Item>& items) {
  if (invite_ != nullptr) {
    // The state keeps the text (a switch back to receiving shows it again); the widget
    // that goes away holds no copy.
    const QSignalBlocker quiet(invite_);
    // With signals on, this would call setInvite() with an empty text and wipe what the state
    // keeps.
    invite_->clear();
    // make() sets the pointer again if the new list has a field. Left as it was, it would dangle
    // once the old widget is deleted, and done() and the destructor use it.
    invite_ = nullptr;
  }
  for (QWidget* widget : widgets_) {
    // Deletion waits for the event loop, so the old widget is hidden and taken out of the layout
    // now; otherwise it would share the column with the new ones.
    widget->hide();
    items_->removeWidget(widget);
    widget->deleteLater();  // it may be the sender of the signal being handled
  }
  widgets_.clear();
  for (const Item& item : items) {
    QWidget* widget = make(item);
    // With only the stretch present count() is 1 and the first widget goes to index 0; the next
    // finds 2 and goes to index 1, so the list order is kept.
    items_->insertWidget(items_->count() - 1, widget);  // above the stretch
    widget->show();
    widgets_.push_back(widget);
  }
  refresh(items);
}

// Builds the widget for one item and connects it. Whatever refresh() does not touch has to be set
// here: the name's font, the drop-down's entries and the invitation text.
QWidget* Transfer::make(const Item& item) {
  switch (item.kind) {
    case Item::Kind::text: {
      auto* label = new QLabel(column_);
      label->setTextFormat(Qt::PlainText);  // file names and addresses are remote text
      label->setWordWrap(true);
      if (item.name) {
        label->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont font = label->font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.4);
        label->setFont(font);
      }
      return label;
    }
    case Item::Kind::modeSwitch: {
      auto* box = new QWidget(column_);
      auto* row = new QHBoxLayout(box);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(0);
      // A button group is exclusive by default, so checking one side unchecks the other.
      auto* group = new QButtonGroup(box);
      for (const bool send : {true, false}) {
        QPushButton* button =
            plainButton(send ? QStringLiteral("发送文件") : QStringLiteral("接收文件"), box);
        button->setCheckable(true);
        // The chosen side filled with the accent colour: the style's pressed look hardly
        // shows in the dark palette.
        button->setObjectName(QStringLiteral("modeSegment"));
        button->setStyleSheet(QStringLiteral(
            "QPushButton#modeSegment { background: palette(button); color: palette(button-text);"
            " border: 1px solid palette(mid); padding: 6px 12px; }"
            "QPushButton#modeSegment:checked { background: palette(highlight);"
            " color: palette(highlighted-text); border-color: palette(highlight); }"));
        group->addButton(button);
        row->addWidget(button, 1);
        // clicked comes from the user only, whereas toggled would also fire for setChecked() in
        // refresh() and send the state its own value back.
        connect(button, &QPushButton::clicked, this, [this, send] { state_->setSending(send); });
      }
      return box;
    }
    case Item::Kind::addresses: {
      auto* combo = new QComboBox(column_);
      combo->setAccessibleName(QStringLiteral("局域网地址"));
      combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
      for (const QString& choice : item.choices) combo->addItem(choice);
      // activated, unlike currentIndexChanged, is not emitted when refresh() sets the index.
      connect(combo, &QComboBox::activated, this,
              [this](int index) { state_->setLanAddress(index); });
      return combo;
    }
    case Item::Kind::checkBox: {
      auto* check = new QCheckBox(column_);
      connect(check, &QCheckBox::clicked, this,
              [this](bool checked) { state_->setPriority(checked); });
      return check;
    }
    case Item::Kind::inviteField: {
      auto* box = new QWidget(column_);
      auto* lines = new QVBoxLayout(box);
      lines->setContentsMargins(0, 0, 0, 0);
      auto* label = new QLabel(item.text, box);
      auto* field = new QLineEdit(box);
      // A secret: shown as bullets, kept from completion, prediction and input learning.
      field->setEchoMode(QLineEdit::Password);
      field->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
      field->setAccessibleName(item.text);
      // Set before textChanged is connected, so restoring the text does not report it to the state
      // as an edit.
      field->setText(state_->invite());
      label->setBuddy(field);
      lines->addWidget(label);
      lines->addWidget(field);
      connect(field, &QLineEdit::textChanged, this,
              [this](const QString& text) { state_->setInvite(text); });
      invite_ = field;
      return box;
    }
    case Item::Kind::button: {
      QPushButton* button = plainButton(item.text, column_);
      // Copied because the item belongs to a list that later renders replace, while the click may
      // come much later.
      const TransferItem::Action action = item.action;
      connect(button, &QPushButton::clicked, this, [this, action] { act(action); });
      return button;
    }
    case Item::Kind::progress: {
      auto* bar = new QProgressBar(column_);
      bar->setTextVisible(false);
      bar->setAccessibleName(QStringLiteral("传输进度"));
      return bar;
    }
  }
  // Reached only for a value outside the enum. An empty widget still takes the item's place, so
  // the indexes of widgets_ stay in step.
  return new QWidget(column_);
}

// The casts rely on widgets_[i] having been made for an item of the same kind, which holds because
// render() calls this directly only when sameShape() is true.
void Transfer::refresh(const std::vector<Item>& items) {
  for (std::size_t i = 0; i < items.size() && i < widgets_.size(); ++i) {
    const Item& item = items[i];
    QWidget* widget = widgets_[i];
    switch (item.kind) {
      case Item::Kind::text:
        static_cast<QLabel*>(widget)->setText(item.text);
        break;
      case Item::Kind::modeSwitch: {
        // The sides are told apart by their caption, so it must match the one in make(). With
        // item.checked false, the send side gives true == false and is off, the receive side false
        // == false and is on. The exclusive group ignores unchecking its checked button; checking
        // the other one does the switch.
        const auto buttons = widget->findChildren<QPushButton*>();
        for (QPushButton* button : buttons)
          button->setChecked((button->text() == QStringLiteral("发送文件")) == item.checked);
        break;
      }
      case Item::Kind::addresses: {
        auto* combo = static_cast<QComboBox*>(widget);
        combo->setCurrentIndex(item.selected);
        break;
      }
      case Item::Kind::checkBox: {
        auto* check = static_cast<QCheckBox*>(widget);
        check->setText(item.text);
        check->setChecked(item.checked);
        break;
      }
      case Item::Kind::inviteField:
        break;  // the field's text is the user's
      case Item::Kind::button: {
        auto* button = static_cast<QPushButton*>(widget);
        button->setText(item.text);
        button->setIcon(iconFor(button, item.icon));
        button->setEnabled(item.enabled);
        break;
      }
      case Item::Kind::progress:
        setProgress(static_cast<QProgressBar*>(widget), item.progress);
        break;
    }
  }
}

// The two choose actions reach the state only once a path has been picked; the others call it
// directly.
void Transfer::act(TransferItem::Action action) {
  switch (action) {
    case Item::Action::none:
      break;
    case Item::Action::chooseFolder:
      choose(true);
      break;
    case Item::Action::chooseFile:
      choose(false);
      break;
    case Item::Action::createInvite:
      state_->createInvite();
      break;
    case Item::Action::viewOffer:
      state_->viewOffer();
      break;
    case Item::Action::copyInvite:
      state_->copyInvite();
      break;
  }
}

void Transfer::choose(bool folder) {
  // The picker takes the start folder and the lister by value, so both stay here for the next one,
  // which begins in the same folder again.
  auto* picker = new LocalPath(folder, this, pickerStart_, lister_);
  picker->setAttribute(Qt::WA_DeleteOnClose);
  // The picker is this dialog's child: once the dialog is gone, so is the connection.
  connect(picker, &LocalPath::chosen, this, [this, folder](const QString& path) {
    if (folder)
      state_->folderChosen(path.toStdString());
    else
      state_->fileChosen(path.toStdString());
  });
  // Returns at once. A picked path arrives through chosen(); a cancelled picker leaves the state
  // untouched.
  picker->open();
}

}  // namespace detail

FileTransferButton::FileTransferButton(bool labelled, FileRequest request, QWidget* parent)
    : QToolButton(parent), labelled_(labelled), request_(std::move(request)) {
  const QString text = QStringLiteral("传输文件");
  // The style's folder icon stands in where the icon theme has no upload icon.
  setIcon(
      QIcon::fromTheme(QStringLiteral("folder-upload"), style()->standardIcon(QStyle::SP_DirIcon)));
  setText(text);  // hidden in the compact form; accessibility reads it
  setAccessibleName(text);
  if (labelled) {
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setAutoRaise(false);  // outlined
  } else {
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    setAutoRaise(true);
    setToolTip(text);
  }
  connect(this, &QToolButton::clicked, this, [this] {
    // Each click copies request_ into a new dialog, so the button can be used again. window()
    // makes the top-level window the parent, not this small button.
    auto* dialog = new detail::Transfer(request_, timing::qtClock(), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->show();
  });
}

}  // namespace sharing
