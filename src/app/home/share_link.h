// The root screen's sharing side over the sharing screens' plain classes: LinkedShareSide
// answers the root screen from the share state and starts the share flow, and the
// adapters below turn the host-request layer into the callbacks the settings dialog, the
// access dialog, the access panel and the file transfer dialog take.
//
// The state, the flow and the entry table are the root screen's and outlive everything
// made here. UI thread only.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/home/share_side.h"
#include "app/sharing/access_dialog_state.h"
#include "app/sharing/host_entries.h"
#include "app/sharing/settings_state.h"
#include "app/sharing/share_flow.h"
#include "app/sharing/share_state.h"
#include "app/sharing/transfer_request.h"

namespace home {

class LinkedShareSide final : public ShareSide {
 public:
  LinkedShareSide(sharing::ShareState& state, sharing::ShareFlow& flow);

  bool shareRunning() const override;
  QString shareMode() const override;
  bool optionsLoading() const override;
  bool emergencyStopApplies() const override;
  bool startupConfigured() const override;
  void startupShare() override;
  void share() override;
  void stop() override;
  QString peerLabel(const QString& endpoint) const override;
  void setEvents(Events events) override;

  // Tells the root screen that the share state changed.
  void changed() const;

 private:
  sharing::ShareState& state_;
  sharing::ShareFlow& flow_;
  Events events_;
};

// The settings dialog's save: vl_settings "save" on the host's worker thread (which wipes
// the request once sent), the reply handed back on the UI thread.
sharing::SaveSettings hostSettingsSave(sharing::HostEntries& entries);

// The access dialog's password issue through the share state; `changed` runs after it.
sharing::GeneratePassword sharePasswordIssue(sharing::ShareState& state,
                                             std::function<void()> changed);

// The access dialog's inputs: the held access state only when it carries a password.
sharing::AccessDialogInputs accessDialogInputs(sharing::ShareState& state,
                                               std::function<void()> changed);

// Whether `text` is a private IPv4 address; a text that is no address is not.
bool privateLanAddress(const std::string& text);

// The transfer dialog's requests to the host's file service (vl_file); a failed request
// carries the failure's code.
sharing::FileRequest hostFileRequest(sharing::HostEntries& entries);

}  // namespace home
