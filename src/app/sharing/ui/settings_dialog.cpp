/*
 * Shows the password and port settings as a view of a state object. User edits go to the state,
 * the state reports a change, and render() writes everything back into the widgets, so the widgets
 * decide nothing themselves; only the two password texts live in the fields until saving. Closing
 * by any route passes through checks that refuse while the state says it can't close, and the
 * fields are wiped on the way out. The result travels in the saved record, which the opening
 * function hands to its callback.
 */
#include "app/sharing/ui/settings_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/controls/ui/note_label.h"
#include "app/sharing/ui/dialog_fit.h"
#include "app/sharing/ui/settings_password_field.h"
#include "app/theme/dark_theme.h"

namespace sharing {
namespace {

using controls::note;

}  // namespace

// Works in a fixed order: widgets first, then the state whose events touch them, then the signal
// connections, and last the first render(), which reads the state.
ShareSettingsDialog::ShareSettingsDialog(ShareSettingsInputs inputs, SaveSettings save,
                                         QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("密码与端口"));
  setModal(true);
  // The settings scroll (on a short screen) above the buttons, which always show.
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setFixedWidth(400);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);

  auto* modes = new QHBoxLayout;
  // `this` is only a first parent here and below: adding the widgets to the body's column moves
  // them into the body, so they scroll with it.
  autoPort_ = new QRadioButton(QStringLiteral("自动选端口"), this);
  fixedPort_ = new QRadioButton(QStringLiteral("指定端口"), this);
  auto* modeGroup = new QButtonGroup(this);
  modeGroup->addButton(autoPort_);
  modeGroup->addButton(fixedPort_);
  modes->addWidget(autoPort_);
  modes->addWidget(fixedPort_);
  column->addLayout(modes);

  auto* portRow = new QHBoxLayout;
  portLabel_ = new QLabel(this);
  port_ = new QLineEdit(this);
  // Five digits hold 65535, but 99999 and an empty text pass as well, so this limits only the form
  // of the input, not the port's range.
  port_->setMaxLength(5);
  port_->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,5}")), port_));
  portLabel_->setBuddy(port_);
  restoreDefault_ = new QPushButton(QStringLiteral("恢复默认"), this);
  portRow->addWidget(portLabel_);
  portRow->addWidget(port_, 1);
  portRow->addWidget(restoreDefault_);
  column->addLayout(portRow);
  portHelp_ = note({}, this);
  column->addWidget(portHelp_);

  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  column->addWidget(divider);
  fixed_ = new QCheckBox(QStringLiteral("固定密码"), this);
  column->addWidget(fixed_);
  fixedHelp_ = note({}, this);
  column->addWidget(fixedHelp_);

  passwordBlock_ = new QWidget(this);
  auto* passwords = new QVBoxLayout(passwordBlock_);
  passwords->setContentsMargins(0, 0, 0, 0);
  newPasswordLabel_ = new QLabel(passwordBlock_);
  newPassword_ = new QLineEdit(passwordBlock_);
  newPasswordLabel_->setBuddy(newPassword_);
  auto* confirmLabel = new QLabel(QStringLiteral("确认密码"), passwordBlock_);
  confirmPassword_ = new QLineEdit(passwordBlock_);
  confirmLabel->setBuddy(confirmPassword_);
  makePasswordField(*newPassword_);
  makePasswordField(*confirmPassword_);
  confirmPassword_->setAccessibleName(QStringLiteral("确认密码"));
  passwords->addWidget(newPasswordLabel_);
  passwords->addWidget(newPassword_);
  passwords->addWidget(confirmLabel);
  passwords->addWidget(confirmPassword_);
  // Lives in the password block, so it disappears together with the passwords when the fixed
  // password is off.
  autoShare_ = new QCheckBox(QStringLiteral("启动 Velmora 时自动共享主显示器"), passwordBlock_);
  passwords->addWidget(autoShare_);
  column->addWidget(passwordBlock_);

  autoBlock_ = new QWidget(this);
  auto* autoColumn = new QVBoxLayout(autoBlock_);
  autoColumn->setContentsMargins(0, 0, 0, 0);
  autoColumn->addWidget(
      note(QStringLiteral("每次打开应用都会共享当时的主屏幕，包括通知。仅在所选 IP "
                          "可用时启动，不共享声音。停止本次共享不会取消此设置。"),
           autoBlock_));
  ips_ = new QComboBox(autoBlock_);
  ips_->setAccessibleName(QStringLiteral("局域网地址"));
  autoColumn->addWidget(ips_);
  control_ = new QCheckBox(QStringLiteral("自动允许远程控制"), autoBlock_);
  autoColumn->addWidget(control_);
  autoColumn->addWidget(
      note(QStringLiteral("登录者可以操作键鼠、访问文件和运行程序。"), autoBlock_));
  relay_ = new QCheckBox(QStringLiteral("自动开启 ID 中继"), autoBlock_);
  autoColumn->addWidget(relay_);
  autoColumn->addWidget(note(QStringLiteral("允许通过设备 ID 从其他网络连接。"), autoBlock_));
  column->addWidget(autoBlock_);

  message_ = note({}, this);
  theme::markAsError(message_);
  column->addWidget(message_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  save_ = new QPushButton(QStringLiteral("保存"), this);
  // Enter in a text field saves.
  save_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(save_);
  scroll->setWidget(body);
  outer->addWidget(scroll);
  outer->addLayout(buttons);
  // Later changes need no further call: showing or hiding a block in render() alters the body's
  // layout, and the dialog is fitted again.
  fitToContent(*this, *scroll);

  // Must run before the inputs are moved into the state below.
  for (const std::string& ip : inputs.ips) ips_->addItem(QString::fromStdString(ip));

  ShareSettingsState::Events events;
  events.changed = [this] { render(); };
  events.passwordsCleared = [this] { wipePasswords(); };
  // The record is stored before accept(), because the finished signal sent from there makes the
  // callback read it. accept() ends in done(), so canClose() must already be true when this event
  // arrives, or the dialog stays open.
  events.saved = [this](const nlohmann::json& record) {
    saved_ = record;
    accept();
  };
  state_ = std::make_unique<ShareSettingsState>(std::move(inputs), std::move(save), events);

  // The connections use clicked, textEdited and activated, which setChecked(), setText() and
  // setCurrentIndex() don't emit. render() can therefore set the widgets without its own changes
  // coming back as edits.
  connect(autoPort_, &QRadioButton::clicked, this, [this] { state_->chooseAutoPort(true); });
  connect(fixedPort_, &QRadioButton::clicked, this, [this] { state_->chooseAutoPort(false); });
  connect(port_, &QLineEdit::textEdited, this,
          [this](const QString& text) { state_->setPortText(text); });
  connect(restoreDefault_, &QPushButton::clicked, this, [this] { state_->restoreDefaultPort(); });
  connect(fixed_, &QCheckBox::clicked, this, [this](bool on) { state_->setFixedEnabled(on); });
  connect(autoShare_, &QCheckBox::clicked, this, [this](bool on) { state_->setAutoShare(on); });
  connect(ips_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) state_->chooseIp(ips_->itemText(index).toStdString());
  });
  connect(control_, &QCheckBox::clicked, this, [this](bool on) { state_->setControl(on); });
  connect(relay_, &QCheckBox::clicked, this, [this](bool on) { state_->setRelay(on); });
  connect(cancel_, &QPushButton::clicked, this, &ShareSettingsDialog::reject);
  connect(save_, &QPushButton::clicked, this, [this] {
    // These strings share the fields' buffers rather than copying the characters, so a wipe of the
    // fields zeroes them too.
    const QString password = newPassword_->text();
    const QString confirmation = confirmPassword_->text();
    state_->save(password, confirmation);
  });
  render();
}

// Covers a dialog destroyed without being closed, for instance with its parent. The fields are
// children and still exist here; the state goes next, while everything its events reach is still
// alive.
ShareSettingsDialog::~ShareSettingsDialog() {
  wipePasswords();
  state_.reset();
}

void ShareSettingsDialog::render() {
  const ShareSettingsState& s = *state_;
  const bool editable = !s.saving();
  // Both calls are needed. An exclusive group ignores unchecking its checked button, so going from
  // automatic to fixed takes effect only in the second call, which unchecks the first button.
  autoPort_->setChecked(s.autoPort());
  fixedPort_->setChecked(!s.autoPort());
  autoPort_->setEnabled(s.portModeEnabled());
  fixedPort_->setEnabled(s.portModeEnabled());
  portLabel_->setText(s.portLabel());
  port_->setAccessibleName(s.portLabel());
  // Setting the text would send the cursor to the end. Typing 2 after the 1 of "100" gives "1200";
  // if the state holds the same text, the field is left alone and the cursor stays in place.
  if (port_->text() != s.portText()) port_->setText(s.portText());
  port_->setEnabled(s.portFieldEnabled());
  restoreDefault_->setVisible(s.restoreDefaultShown());
  restoreDefault_->setEnabled(s.restoreDefaultEnabled());
  portHelp_->setText(s.portHelp());
  fixed_->setChecked(s.enabled());
  fixed_->setEnabled(editable);
  fixedHelp_->setText(s.fixedHelp());
  passwordBlock_->setVisible(s.enabled());
  passwordBlock_->setEnabled(editable);
  newPasswordLabel_->setText(s.newPasswordLabel());
  newPassword_->setAccessibleName(s.newPasswordLabel());
  autoShare_->setChecked(s.autoShare());
  // Both conditions count: an automatic share still set in the state must not show its options
  // while the fixed password is off.
  autoBlock_->setVisible(s.enabled() && s.autoShare());
  autoBlock_->setEnabled(editable);
  // -1 leaves the box without a selection when the state has no address index.
  ips_->setCurrentIndex(s.ipIndex().value_or(-1));
  control_->setChecked(s.control());
  relay_->setChecked(s.relay());
  message_->setVisible(s.message().has_value());
  message_->setText(s.message().value_or(QString()));
  cancel_->setEnabled(editable);
  save_->setEnabled(editable);
  save_->setText(s.saveText());
}

void ShareSettingsDialog::wipePasswords() {
  wipePasswordField(*newPassword_);
  wipePasswordField(*confirmPassword_);
}

// accept() and reject() both end here, so this check also holds back an accept. The fields are
// wiped before the base class announces the end, so they are already empty when the callback runs.
void ShareSettingsDialog::done(int result) {
  if (!state_->canClose()) return;
  wipePasswords();
  QDialog::done(result);
}

void ShareSettingsDialog::reject() {
  // Checked before the record is dropped, so a refused cancel changes nothing.
  if (!state_->canClose()) return;
  saved_.reset();
  QDialog::reject();
}

void ShareSettingsDialog::closeEvent(QCloseEvent* event) {
  if (!state_->canClose()) {
    event->ignore();
    return;
  }
  // The base class turns closing the window into reject(), so the title bar's button acts like
  // cancel.
  QDialog::closeEvent(event);
}

void openShareSettings(QWidget* parent, ShareSettingsInputs inputs, SaveSettings save,
                       std::function<void(std::optional<nlohmann::json> record)> closed) {
  auto* dialog = new ShareSettingsDialog(std::move(inputs), std::move(save), parent);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Narrows the modality set in the constructor to the parent window, leaving other windows
  // usable.
  dialog->setWindowModality(Qt::WindowModal);
  // Deletion on close is deferred, so the dialog can still be read here. The callback gets its own
  // copy of the record and may be empty.
  QObject::connect(dialog, &QDialog::finished, dialog, [dialog, closed = std::move(closed)] {
    if (closed) closed(dialog->savedRecord());
  });
  // Returns at once; the outcome arrives only through the callback.
  dialog->open();
}

}  // namespace sharing
