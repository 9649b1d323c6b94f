/*
 * Lets the user choose what to share and with which permissions, keeping the choices in a model
 * rather than in the widgets. Every render() builds a complete new column from the model and swaps
 * it into the scroll area. A handler writes the choice to the model and calls changed(), which
 * queues one rebuild, so options that depend on others appear or vanish by themselves. Accepting
 * carries no data, since the model already holds the choices; cancelling does not undo them here.
 */
#include "app/sharing/ui/share_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/controls/ui/note_label.h"
#include "app/sharing/ui/dialog_fit.h"

namespace sharing::ui {

namespace {

using controls::note;

// A check box with its explanation below it.
QCheckBox* option(QVBoxLayout* layout, QWidget* parent, const QString& text, const QString& detail,
                  bool checked) {
  auto* box = new QCheckBox(text, parent);
  // Set before the caller connects to the box, so the initial value doesn't count as a user's
  // change.
  box->setChecked(checked);
  layout->addWidget(box);
  if (!detail.isEmpty()) layout->addWidget(note(detail, parent));
  return box;
}

}  // namespace

// Creates just the lasting frame. The scroll area must exist before render(), which fills it now
// and refills it after each change.
ShareDialog::ShareDialog(ShareDialogModel& model, std::function<QCoro::Task<>()> editSettings,
                         QWidget* parent)
    : QDialog(parent), model_(model), edit_settings_(std::move(editSettings)) {
  setWindowTitle(QStringLiteral("共享本机"));
  auto* layout = new QVBoxLayout(this);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  layout->addWidget(scroll_);
  render();
}

// Called from signals of widgets that render() replaces, so the rebuild waits until the signal has
// returned. Several changes before the event loop runs again lead to one rebuild.
void ShareDialog::changed() {
  if (render_queued_) return;
  render_queued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this] {
        // Cleared before rendering, so a change reported during the rebuild queues another one
        // instead of being lost.
        render_queued_ = false;
        render();
      },
      Qt::QueuedConnection);
}

QCoro::Task<> ShareDialog::editSettings() {
  // The dialog may be destroyed while the settings are open. After the await, `this` may be used
  // only if the guarded pointer is still set.
  QPointer<ShareDialog> self(this);
  if (edit_settings_) co_await edit_settings_();
  if (self) self->render();
}

// Anything that is not in the model is lost in a rebuild, so a new control has to store its value
// there to survive the next change.
void ShareDialog::render() {
  auto* content = new QWidget;
  content->setFixedWidth(440);
  auto* column = new QVBoxLayout(content);

  auto* title = new QLabel(QStringLiteral("共享本机"), content);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  column->addWidget(title);

  addScope(column, content);
  if (model_.choices().desktop()) {
    addMonitor(column, content);
  } else {
    addWindow(column, content);
  }
  addAddress(column, content);
  // The model settles which permission set applies, and just that block is built, so an option
  // that doesn't fit the chosen scope and address is not offered.
  switch (model_.permissions()) {
    case ShareDialogModel::Permissions::localDesktop:
      addLocalDesktop(column, content);
      break;
    case ShareDialogModel::Permissions::localWindows:
      addLocalWindows(column, content);
      break;
    case ShareDialogModel::Permissions::lanDesktop:
      addLanDesktop(column, content);
      break;
    case ShareDialogModel::Permissions::lanWindow:
      addLanWindow(column, content);
      break;
  }
  addButtons(column, content);
  column->addStretch();

  // The old content goes once its own events are done.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // setWidget() deletes a widget it still holds at once, possibly the one whose click is being
  // handled. Taking the old content out first, as above, avoids that.
  scroll_->setWidget(content);
  // Repeated for each new column, since the fitter would otherwise go on watching the old one.
  fitToContent(*this, *scroll_);
}

// Ties a check box to a setter of the model: toggling calls that setter with the new value and
// queues a rebuild. The setter must have the form void(bool), as setAudio has.
void ShareDialog::addOption(QVBoxLayout* column, QWidget* content, const QString& text,
                            const QString& detail, bool checked,
                            void (ShareDialogModel::*set)(bool)) {
  auto* box = option(column, content, text, detail, checked);
  connect(box, &QCheckBox::toggled, this, [this, set](bool on) {
    (model_.*set)(on);
    changed();
  });
}

// Scope: "窗口" or "桌面".
void ShareDialog::addScope(QVBoxLayout* column, QWidget* content) {
  const ShareChoices& c = model_.choices();
  auto* segments = new QHBoxLayout;
  auto* windowSegment = new QPushButton(QStringLiteral("窗口"), content);
  auto* desktopSegment = new QPushButton(QStringLiteral("桌面"), content);
  for (auto* segment : {windowSegment, desktopSegment}) {
    segment->setCheckable(true);
    segment->setAutoDefault(false);
    // The chosen scope filled with the accent colour: the style's pressed look hardly
    // shows in the dark palette.
    segment->setObjectName(QStringLiteral("scopeSegment"));
    // The colours are palette roles, so they follow the theme. The disabled rule stands last
    // because, of equally specific rules, the later one wins: a segment both checked and disabled
    // still gets the dimmed text.
    segment->setStyleSheet(QStringLiteral(
        "QPushButton#scopeSegment { background: palette(button); color: palette(button-text);"
        " border: 1px solid palette(mid); padding: 6px 12px; }"
        "QPushButton#scopeSegment:checked { background: palette(highlight);"
        " color: palette(highlighted-text); border-color: palette(highlight); }"
        "QPushButton#scopeSegment:disabled { color: palette(mid); }"));
    segments->addWidget(segment);
  }
  windowSegment->setEnabled(model_.windowSegmentEnabled());
  desktopSegment->setEnabled(model_.desktopSegmentEnabled());
  // The segments are in no button group, so nothing but the model keeps them exclusive. Clicking
  // the chosen one unchecks it for a moment, and the queued rebuild sets both again from the
  // model.
  windowSegment->setChecked(!c.desktop());
  desktopSegment->setChecked(c.desktop());
  connect(windowSegment, &QPushButton::clicked, this, [this] {
    model_.chooseSegment(false);
    changed();
  });
  connect(desktopSegment, &QPushButton::clicked, this, [this] {
    model_.chooseSegment(true);
    changed();
  });
  column->addLayout(segments);
}

void ShareDialog::addMonitor(QVBoxLayout* column, QWidget* content) {
  const ShareChoices& c = model_.choices();
  auto* monitors = new QComboBox(content);
  monitors->setAccessibleName(QStringLiteral("显示器"));
  // Rows are added in the order of the monitor list, so a row number is also the monitor's index
  // in the model.
  for (const auto& monitor : c.options.monitors) monitors->addItem(monitorLabel(monitor));
  monitors->setCurrentIndex(c.monitor);
  connect(monitors, &QComboBox::activated, this, [this](int index) {
    model_.chooseMonitor(index);
    changed();
  });
  column->addWidget(monitors);
  column->addWidget(note(QStringLiteral("共享所选显示器的全部内容，包括通知和新打开的窗口。键盘跟"
                                        "随系统焦点，可能作用于其他屏幕。"),
                         content));
  column->addWidget(note(QString::fromUtf8(kStopKeyHint), content));
}

void ShareDialog::addWindow(QVBoxLayout* column, QWidget* content) {
  const ShareChoices& c = model_.choices();
  auto* windows = new QComboBox(content);
  windows->setAccessibleName(QStringLiteral("窗口"));
  // Windows are matched by xid, not by position. With xids 11, 22 and 33 and 22 chosen, row 1 is
  // selected; without a match row 0 is shown.
  int current = 0;
  for (std::size_t i = 0; i < c.options.windows.size(); ++i) {
    windows->addItem(model_.windowItem(c.options.windows[i]), c.options.windows[i].xid);
    if (c.options.windows[i].xid == c.window) current = static_cast<int>(i);
  }
  windows->setCurrentIndex(current);
  connect(windows, &QComboBox::activated, this, [this, windows](int index) {
    // The xid travels as the row's item data, so the handler needs no access to the list the box
    // was filled from.
    model_.chooseWindow(windows->itemData(index).toUInt());
    changed();
  });
  column->addWidget(windows);
}

// The LAN address, the port button with its note, and the note when there is no address.
void ShareDialog::addAddress(QVBoxLayout* column, QWidget* content) {
  auto* addresses = new QComboBox(content);
  addresses->setAccessibleName(QStringLiteral("局域网地址"));
  addresses->addItems(model_.addressItems());
  addresses->setCurrentIndex(model_.addressIndex());
  connect(addresses, &QComboBox::activated, this, [this](int index) {
    const auto count = model_.choices().options.addresses.size();
    // The box can have rows beyond the addresses. With two addresses, rows 0 and 1 choose one of
    // them and row 2 passes no address; with an empty list every row does.
    model_.chooseAddress(index < count ? std::optional<int>(index) : std::nullopt);
    changed();
  });
  column->addWidget(addresses);

  // No text from the model means no port button, and the firewall note goes with it.
  if (const auto port = model_.portButtonText()) {
    auto* portButton = new QPushButton(*port, content);
    portButton->setAutoDefault(false);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle.
    connect(portButton, &QPushButton::clicked, this, [this] { editSettings(); });
    column->addWidget(portButton);
    column->addWidget(note(QStringLiteral("普通桌面共享无需单独授权录屏。若共享成功但局域网连接失败"
                                          "，请检查专用网络防火墙是否允许 Velmora。"),
                           content));
  }
  if (model_.choices().options.addresses.isEmpty()) {
    column->addWidget(note(QStringLiteral("未找到可用的局域网 IPv4 地址"), content));
  }
}

// Shared by the local window and LAN desktop blocks; text and detail come from the model, so they
// can differ between the two.
void ShareDialog::addControl(QVBoxLayout* column, QWidget* content) {
  addOption(column, content, model_.controlText(), model_.controlDetail(), model_.choices().control,
            &ShareDialogModel::setControl);
}

void ShareDialog::addLocalDesktop(QVBoxLayout* column, QWidget* content) {
  column->addWidget(
      note(QStringLiteral("本机连接仅支持查看桌面。选择局域网地址后可授权控制。"), content));
}

void ShareDialog::addLocalWindows(QVBoxLayout* column, QWidget* content) {
  addOption(column, content, QStringLiteral("共享所有可见窗口（含新窗口）"), {},
            model_.choices().scope == Scope::windows, &ShareDialogModel::setAllWindows);
  addControl(column, content);
}

void ShareDialog::addLanDesktop(QVBoxLayout* column, QWidget* content) {
  const ShareChoices& c = model_.choices();
  addOption(column, content, QStringLiteral("共享系统声音"),
            QStringLiteral("包括默认输出设备上的通话和通知，不采集麦克风"), c.audio,
            &ShareDialogModel::setAudio);
  addControl(column, content);
  // Clipboard access is offered only along with control. Ticking control queues a rebuild, which
  // then adds this box; hiding it leaves the stored clipboard choice untouched here.
  if (c.control) {
    addOption(column, content, QStringLiteral("允许读写文本剪贴板"),
              QStringLiteral("对方可手动获取或覆盖剪贴板文本，包括密码和验证码"), c.clipboard,
              &ShareDialogModel::setClipboard);
  }
}

void ShareDialog::addLanWindow(QVBoxLayout* column, QWidget* content) {
  const ShareChoices& c = model_.choices();
  addOption(column, content, QStringLiteral("创建 AI 专用邀请"),
            QStringLiteral("分享此窗口的画面、控件名称、类型、状态和位置。有效期 15 分钟。"), c.ai,
            &ShareDialogModel::setAi);
  // Uses the same control flag as the other blocks, but with wording for the AI, and shows it only
  // for an AI invitation.
  if (c.ai) {
    addOption(column, content, QStringLiteral("允许 AI 填写文本和点击控件"),
              QStringLiteral("操作可能提交表单或修改文件。默认只读。"), c.control,
              &ShareDialogModel::setControl);
  } else {
    column->addWidget(note(QStringLiteral("普通邀请仅共享所选窗口的画面。"), content));
  }
}

void ShareDialog::addButtons(QVBoxLayout* column, QWidget* content) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancel = new QPushButton(QStringLiteral("取消"), content);
  // The segments and the port button have this off too, which leaves the confirm button as the
  // only one that Enter can trigger by default.
  cancel->setAutoDefault(false);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* confirm = new QPushButton(model_.confirmText(), content);
  connect(confirm, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(cancel);
  buttons->addWidget(confirm);
  column->addLayout(buttons);
}

}  // namespace sharing::ui
