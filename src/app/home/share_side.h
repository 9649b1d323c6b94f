// ShareSide: what the root screen needs from the sharing side of the application (the
// share state, its start-up share and its stop), as plain calls. The base class is the
// do-nothing side of a build without sharing: no share ever runs. The sharing screens
// provide the real one; the root screen never owns it. UI thread only.
#pragma once

#include <functional>

#include <QString>

namespace home {

class ShareSide {
 public:
  virtual ~ShareSide() = default;

  // A share of this machine runs (its invitation is set).
  virtual bool shareRunning() const { return false; }
  // The running share's mode as the bar names it ("整个桌面", a window's title, ...).
  virtual QString shareMode() const { return {}; }
  // The running share covers the whole desktop or is an AI invitation (the emergency-stop
  // key applies).
  virtual bool emergencyStopApplies() const { return false; }
  // The settings ask for a share at start ("启动时自动共享主显示器" is shown).
  virtual bool startupConfigured() const { return false; }
  // Starts the configured start-up share when the settings ask for one (fixed password
  // and a start-up scope); otherwise nothing.
  virtual void startupShare() {}
  // Opens the share dialog (the share buttons).
  virtual void share() {}
  // Stops the running share.
  virtual void stop() {}
  // The viewed endpoint as the viewing bar names it.
  virtual QString peerLabel(const QString& endpoint) const;
  // Called whenever the share state changes, so the root screen rebuilds.
  virtual void setChangedCallback(std::function<void()> /*changed*/) {}
};

// The do-nothing side.
ShareSide& noShareSide();

}  // namespace home
