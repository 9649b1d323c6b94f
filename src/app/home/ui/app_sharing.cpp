#include "app/home/ui/app_sharing.h"

#include <memory>
#include <utility>

#include <QApplication>
#include <QDialog>

#include "app/home/ui/login_dialog.h"
#include "app/net/ui_clock.h"
#include "app/sharing/access_panel_state.h"
#include "app/sharing/failure_messages.h"
#include "app/sharing/host_requests.h"
#include "app/sharing/ui/access_dialog.h"
#include "app/sharing/ui/access_panel.h"
#include "app/sharing/ui/settings_dialog.h"
#include "app/sharing/ui/share_button.h"
#include "app/sharing/ui/transfer_dialog.h"

namespace home {

AppSharing::AppSharing(Desktop& screen, sharing::HostEntries& entries)
    : screen_(screen),
      entries_(entries),
      state_(entries, timing::qtClock()),
      dialogs_(&screen),
      flow_(state_, entries, dialogs_,
            sharing::ShareFlowHooks{
                .editSettings = [this] { return sharing::editSettings(editHooks()); },
                .failureText = sharing::shareFailure,
                .viewing = [this] { return ready_ && screen_.state().viewing(); },
                .setClipboard = {},
                .openAccess = [this] { openAccess(); },
            }),
      side_(state_, flow_) {
  state_.events.changed = [this] { changed(); };
  state_.events.notice = [this](const QString& text) { screen_.notice(text); };
  state_.events.mounted = [this] { return mounted(); };

  sharing::HostAccessActions actions;
  actions.settings = [this] { sharing::editSettings(editHooks()); };
  actions.relay = [this](bool relay) {
    state_.refreshPassword(relay);
    changed();
  };
  actions.notice = [this](const QString& text, int ms) { screen_.notice(text, ms); };
  panel_ = new sharing::HostAccessPanel(std::move(actions));
  button_ = new sharing::ui::ShareButton(state_, flow_);
  transfer_ = new sharing::FileTransferButton(true, hostFileRequest(entries_));
  barTransfer_ = new sharing::FileTransferButton(false, hostFileRequest(entries_));
}

AppSharing::~AppSharing() {
  ready_ = false;
  state_.events.changed = {};
  state_.events.notice = {};
  // The dialogs still open go while the flow that waits for them is here; it then ends
  // quietly (the screen is no longer shown).
  std::vector<QPointer<QDialog>> open;
  for (QDialog* dialog : screen_.findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<LoginDialog*>(dialog) == nullptr) open.emplace_back(dialog);
  }
  for (const QPointer<QDialog>& dialog : open) delete dialog.data();
  state_.clearSharing();
  delete panel_.data();
  delete button_.data();
  delete transfer_.data();
  delete barTransfer_.data();
}

void AppSharing::stateReady() {
  ready_ = true;
  state_.deviceId = screen_.state().deviceId();
  state_.preferences = sharing::ShareSettingsRecord::read(sharing::readPreferences(entries_));
  changed();
}

bool AppSharing::mounted() const { return ready_ && screen_.state().started(); }

void AppSharing::changed() {
  if (button_) button_->refresh();
  if (panel_) {
    panel_->setInputs(sharing::hostAccessInputs(state_.previewAddress(),
                                                state_.shareUri.has_value(), state_.access,
                                                state_.preferences, state_.relayState));
  }
  side_.changed();
}

QWidget* AppSharing::hostAccessPanel() { return panel_; }
QWidget* AppSharing::shareButton() { return button_; }
QWidget* AppSharing::transferButton() { return transfer_; }
QWidget* AppSharing::barTransferButton() { return barTransfer_; }

sharing::EditSettingsHooks AppSharing::editHooks() {
  sharing::EditSettingsHooks hooks;
  hooks.readPreferences = [this] { return sharing::readPreferences(entries_); };
  hooks.sharing = [this] { return state_.shareUri.has_value(); };
  hooks.privateAddress = privateLanAddress;
  hooks.openDialog = [this](sharing::ShareSettingsInputs inputs,
                            std::function<void(std::optional<nlohmann::json>)> closed) {
    QWidget* over = QApplication::activeModalWidget();
    sharing::openShareSettings(over != nullptr ? over : &screen_, std::move(inputs),
                               hostSettingsSave(entries_), std::move(closed));
  };
  hooks.mounted = [this] { return mounted(); };
  hooks.commit = [this](const nlohmann::json& record) {
    sharing::applySavedSettings(record, state_.preferences, state_.access);
    changed();
  };
  hooks.notice = [this](const QString& text) { screen_.notice(text); };
  return hooks;
}

void AppSharing::openAccess() {
  QWidget* over = QApplication::activeModalWidget();
  auto* dialog = new sharing::AccessDialog(accessDialogInputs(state_, [this] { changed(); }),
                                           timing::qtClock(), over != nullptr ? over : &screen_);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace home
