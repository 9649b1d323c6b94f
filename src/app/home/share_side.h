// ShareSide: what the root screen needs from the sharing side of the application (the
// share state, its start-up share and its stop), as plain calls. The application's side
// is LinkedShareSide (share_link.h), over the share state and the share flow; the root
// screen borrows it and never owns it. UI thread only.
#pragma once

#include <functional>

#include <QString>

namespace home {

class ShareSide {
 public:
  virtual ~ShareSide() = default;

  // A share of this machine runs (its invitation is set).
  virtual bool shareRunning() const = 0;
  // The running share's mode as the bar names it ("整个桌面", a window's title, ...).
  virtual QString shareMode() const = 0;
  // The share options are being read (the bar's share button waits).
  virtual bool optionsLoading() const = 0;
  // The running share covers the whole desktop or is an AI invitation (the emergency-stop
  // key applies).
  virtual bool emergencyStopApplies() const = 0;
  // The settings ask for a share at start ("启动时自动共享主显示器" is shown).
  virtual bool startupConfigured() const = 0;
  // Starts the configured start-up share when the settings ask for one (fixed password
  // and a start-up scope); otherwise nothing.
  virtual void startupShare() = 0;
  // Opens the share dialog (the share buttons).
  virtual void share() = 0;
  // Stops the running share.
  virtual void stop() = 0;
  // The viewed endpoint as the viewing bar names it.
  virtual QString peerLabel(const QString& endpoint) const = 0;
  // The root screen's hooks, as the sharing states hold theirs; empty ones to stop.
  struct Events {
    std::function<void()> changed;  // the share state changed: render again
  };
  virtual void setEvents(Events events) = 0;
};

}  // namespace home
