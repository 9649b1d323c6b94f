// The state behind the dialog "密码与端口": the LAN port and its mode, the fixed password
// and the automatic share at start. The dialog's widget renders the getters after every
// change and forwards the user's edits; the decisions (which controls are usable, which
// texts show, the checks of a save and the request it sends) are made here.
//
// Passwords: the state never keeps one. The widget hands both password fields to save(),
// which reads them once; the request that carries the new password is moved to the saver,
// whose job it is to wipe it once encoded (wipePassword). The widget empties its fields
// when passwordsCleared fires and wipes them when the dialog closes.
//
// One thread: the UI thread. The saver's completion must arrive there; it is ignored once
// this state is gone.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/sharing/failure_messages.h"
#include "app/sharing/settings_record.h"
#include "result/result.h"

namespace sharing {

// What the dialog opens with.
struct ShareSettingsInputs {
  int port = kDefaultSharePort;
  bool autoPort = false;
  bool fixed = false;                   // the record has a fixed password
  bool sharing = false;                 // a share is running: the port stays as it is
  std::vector<std::string> ips;         // the record's private addresses, in order
  std::optional<StartupShare> startup;  // the record's automatic share
};

// The save of the host request layer: sends `request` (the members of a "save" request
// without "op") off the UI thread and calls `done` on the UI thread with the reply object
// or the failure. It owns the request from the call on and wipes its password.
using SaveResult = result::Result<nlohmann::json, HostFailure>;
using SaveSettings =
    std::function<void(nlohmann::ordered_json request, std::function<void(SaveResult)> done)>;

// Overwrites the text of a request's "password" member, if it has one, and removes it.
void wipePassword(nlohmann::ordered_json& request);

class ShareSettingsState {
 public:
  struct Events {
    std::function<void()> changed;                     // render again
    std::function<void()> passwordsCleared;            // empty both password fields
    std::function<void(const nlohmann::json&)> saved;  // close with this record
  };

  ShareSettingsState(ShareSettingsInputs inputs, SaveSettings save, Events events);
  ShareSettingsState(const ShareSettingsState&) = delete;
  ShareSettingsState& operator=(const ShareSettingsState&) = delete;

  // Edits; each is ignored while saving and where its control is disabled.
  void chooseAutoPort(bool autoPort);
  void setPortText(const QString& text);
  void restoreDefaultPort();
  void setFixedEnabled(bool enabled);
  void setAutoShare(bool on);
  void chooseIp(const std::string& ip);
  void setControl(bool on);
  void setRelay(bool on);

  // "保存": checks the fields in order, then sends the request. The texts are read here
  // and not kept.
  void save(const QString& newPassword, const QString& confirmPassword);

  // What the dialog shows.
  const ShareSettingsInputs& inputs() const { return inputs_; }
  const QString& portText() const { return port_; }
  bool autoPort() const { return autoPort_; }
  bool enabled() const { return enabled_; }
  bool autoShare() const { return auto_; }
  const std::optional<std::string>& ip() const { return ip_; }
  bool control() const { return control_; }
  bool relay() const { return relay_; }
  bool saving() const { return saving_; }
  const std::optional<QString>& message() const { return message_; }

  bool portModeEnabled() const;  // the two port segments
  bool portFieldEnabled() const;
  bool restoreDefaultShown() const { return !autoPort_; }
  bool restoreDefaultEnabled() const;
  QString portLabel() const;
  QString portHelp() const;
  QString fixedHelp() const;
  QString newPasswordLabel() const;
  std::optional<int> ipIndex() const;  // of ip among the inputs' ips
  QString saveText() const;
  bool canClose() const { return !saving_; }

 private:
  void changed();
  void saveDone(SaveResult result, int port);

  ShareSettingsInputs inputs_;
  SaveSettings save_;
  Events events_;
  QString port_;
  bool autoPort_;
  bool enabled_;
  bool auto_;
  std::optional<std::string> ip_;
  bool control_ = false;
  bool relay_ = false;
  bool copyOut_ = false;
  bool lockControl_ = false;
  bool saving_ = false;
  std::optional<QString> message_;
  std::shared_ptr<ShareSettingsState*> self_;  // lets a late completion see that we are gone
};

}  // namespace sharing
