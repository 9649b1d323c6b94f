// The state behind the dialog "ID 与密码": the relay switch and status, the one-time
// password of a running LAN share with its safety code and address, and the password's
// local expiry. The dialog's widget renders the getters after every change and forwards
// clicks; a one-second timer on the given clock ticks while the state lives.
//
// It changes the share only through `generate` (the root screen's password issue). The
// password it holds is wiped when the state goes away. One thread: the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/ui_clock.h"
#include "app/sharing/failure_messages.h"
#include "result/result.h"

namespace sharing {

// Issues a one-time password (0: LAN only; a device ID: through the relay) and returns the
// new access state, or the failure.
using GeneratePassword =
    std::function<result::Result<nlohmann::json, HostFailure>(std::uint32_t arg)>;

struct AccessDialogInputs {
  QString deviceId;                      // nine digits
  std::optional<nlohmann::json> access;  // the share's access state when it holds a password
  GeneratePassword generate;
  std::function<int()> relayStatus;  // below 0 once the share ended or for an AI share
};

class AccessDialogState {
 public:
  struct Events {
    std::function<void()> changed;  // render again
    std::function<void()> close;    // the share ended: close the dialog
  };

  // One labelled row. A secret row has no copy text and shows its value only when shown.
  struct Row {
    QString label;
    QString value;                // as shown
    std::optional<QString> copy;  // what its copy button puts on the clipboard
    bool secret = false;
  };

  static constexpr std::int64_t kTickMs = 1000;
  static constexpr std::int64_t kLifetimeMs = 600'000;

  AccessDialogState(AccessDialogInputs inputs, timing::UiClock& clock, Events events);
  ~AccessDialogState();
  AccessDialogState(const AccessDialogState&) = delete;
  AccessDialogState& operator=(const AccessDialogState&) = delete;

  void setRelay(bool on);  // drops the shown password; nothing is sent until generate()
  void generate();         // the main button
  void toggleShown();      // the secret row's eye button
  void stop();             // the dialog went away: no more ticks

  bool relay() const { return relay_; }
  int status() const { return status_; }
  bool hasAccess() const { return access_.has_value(); }
  bool shown() const { return shown_; }
  const std::optional<QString>& message() const { return message_; }

  QString relayLine() const;
  std::optional<QString> deviceIdText() const;  // "本机 ID" row while relay is on
  QString intro() const;                        // the line shown without access
  std::vector<Row> rows() const;                // with access
  QString toggleTooltip() const;
  QString mainButtonText() const;

 private:
  void tick();
  void changed();
  void dropAccess();

  AccessDialogInputs inputs_;
  timing::UiClock& clock_;
  Events events_;
  int status_;
  bool relay_;
  std::optional<nlohmann::json> access_;
  bool shown_ = false;
  std::optional<QString> message_;
  std::optional<std::int64_t> expiresAt_;
  std::unique_ptr<timing::UiTimer> timer_;
};

// The device ID as the number the relay issue takes; none when it is not one.
std::optional<std::uint32_t> deviceIdNumber(const QString& deviceId);

}  // namespace sharing
