// The state of the one share this PC runs at a time, as the root screen holds it, and the
// operations that keep it in step with the host library: stop and clear, the 500 ms watch
// of a running share, the access state of a LAN share with its one-time password, and the
// texts derived from it.
//
// A plain class on the UI thread. It announces through `events`, as every plain state of
// the sharing side does through its Events: `changed` runs after every change the screen
// must show (a screen update), `notice` shows a short notice, `closeManage` removes the
// manage dialog when one is open, and `mounted` says whether the screen is still shown.
// The root screen owns it and fills changed, notice and mounted; the share flow fills
// closeManage; each clears its own when it goes. The entry table and the clock must
// outlive it.
// The one-time password in `access` is shown only in its own field; it never reaches a
// notice or any other text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/ui_clock.h"
#include "app/sharing/host_entries.h"
#include "app/sharing/host_reply.h"
#include "app/sharing/settings_record.h"

namespace sharing {

// What a share covers, in this order.
enum class Scope { window, windows, desktop };
QString scopeLabel(Scope scope);

inline constexpr int kWatchMs = 500;

class ShareState {
 public:
  ShareState(HostEntries& entries, timing::UiClock& clock);
  ShareState(const ShareState&) = delete;
  ShareState& operator=(const ShareState&) = delete;
  ~ShareState();

  // Hooks of the owners (see the header comment); each may stay empty.
  struct Events {
    std::function<void()> changed;               // render again
    std::function<void(const QString&)> notice;  // a short notice
    std::function<void()> closeManage;           // the share ended: close the manage dialog
    std::function<bool()> mounted;               // the screen is still shown
  };
  Events events;

  // Read here, kept by the root screen.
  ShareSettingsRecord preferences;  // the last share settings record read or saved
  QString deviceId;                 // nine digits

  // The share (values after clearSharing()).
  std::optional<std::string> shareUri;  // set exactly while sharing
  Scope shareScope = Scope::window;
  QString shareLabel;
  bool shareControl = false;
  bool shareAudio = false;
  bool shareClipboard = false;
  std::optional<nlohmann::json> access;  // last AccessState of a LAN share
  int relayState = 0;                    // relay status when access was last stored
  bool loadingOptions = false;           // the share options are being read

  bool watching() const;

  // Cancels the watch and clears the share fields (not relayState, loadingOptions).
  void clearSharing();
  // host_stop, then clearSharing(). Reports nothing.
  void stop();
  // Starts the 500 ms watch; fails when host_active cannot be called.
  HostStatus watchSharing();
  // Brings access and relayState up to date with the host (LAN shares only).
  void syncAccess();
  // Issues a one-time password (arg as host_access takes it) and stores it.
  HostResult<nlohmann::json> generate(std::uint32_t arg);
  // -1 without a share or for an AI share, else host_relay_status (-1 when missing).
  int relayStatus();
  // A new password with or without the relay, and a notice saying how that went.
  void refreshPassword(bool relay);

  bool aiActive() const;
  QString shareMode() const;
  QString previewAddress() const;
  // deviceId as host_access takes it; none when it is no number.
  std::optional<std::uint32_t> deviceNumber() const;

  // The events, each a no-op while its hook is empty; an empty `mounted` reads as shown.
  bool isMounted() const { return !events.mounted || events.mounted(); }
  void announce() {
    if (events.changed) events.changed();
  }
  void say(const QString& text) {
    if (events.notice) events.notice(text);
  }

 private:
  void tick();
  HostResult<bool> syncStep();

  HostEntries& entries_;
  timing::UiClock& clock_;
  std::unique_ptr<timing::UiTimer> watch_;
};

}  // namespace sharing
