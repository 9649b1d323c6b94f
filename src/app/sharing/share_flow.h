// The share flow of the sharing page: read what can be shared, let the user choose in the
// share dialog, confirm, start the share, open the LAN listener, and show the manage
// dialog with the invitation; the same flow runs without dialogs for the automatic share
// at start.
//
// ShareFlow drives a ShareState (owned by the root screen, like the flow itself) through
// the host entry table and a ShareDialogs implementation (Qt widgets in production, a
// scripted fake in tests). It runs on the UI thread; after every wait it ends quietly when
// the flow object is gone or the screen is no longer shown (ShareState::mounted). A share
// that the flow has started is stopped on every failure path after its start call.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>
#include <QString>
#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "app/sharing/share_choices.h"
#include "app/sharing/share_state.h"

namespace sharing {

// The open manage dialog's operations, for the invitation u the share held when it opened.
class ManageSession {
 public:
  ManageSession(ShareState& state, std::string uri,
                std::function<void(const QString&)> setClipboard, std::function<void()> openAccess);

  const std::string& uri() const { return uri_; }
  ManageTexts texts() const { return manageTexts(state_, uri_); }
  QString browser() const { return browserLink(uri_); }
  QString pin() const { return certificatePin(uri_); }

  // copyInvite and copyBrowser copy the invitation (or the browser link) only while the share still
  // holds u; returns true when the dialog should close (then the notice was shown).
  bool copyInvite() { return copy(QString::fromStdString(uri_), QStringLiteral("邀请链接已复制")); }
  bool copyBrowser() { return copy(browser(), QStringLiteral("浏览器链接已复制")); }
  // "ID 与密码".
  void openAccess() {
    if (openAccess_) openAccess_();
  }
  // "停止共享": stops the share (the dialog then closes).
  void stop();

 private:
  bool copy(const QString& text, const QString& notice);

  ShareState& state_;
  std::string uri_;
  std::function<void(const QString&)> setClipboard_;
  std::function<void()> openAccess_;
};

// The dialogs of the flow. Each returns when the user answered; a dialog that went away
// unanswered counts as cancelled.
class ShareDialogs {
 public:
  virtual ~ShareDialogs() = default;
  // "共享本机": true on the confirm button. `editSettings` runs the port line's button
  // (the dialog re-renders from the model afterwards).
  virtual QCoro::Task<bool> share(ShareDialogModel& model,
                                  std::function<QCoro::Task<>()> editSettings) = 0;
  virtual QCoro::Task<bool> confirmAi(const ShareChoices& choices) = 0;
  virtual QCoro::Task<bool> confirmDesktop(const ShareChoices& choices) = 0;
  // The port dialog: true on "改为自动并重试".
  virtual QCoro::Task<bool> port(int port, const QString& text) = 0;
  // The manage dialog; completes when it closes.
  virtual QCoro::Task<> manage(ManageSession& session) = 0;
  // Closes the manage dialog when one is open (the watch saw the share end).
  virtual void closeManage() = 0;
  // "无法共享" with the one button "知道了"; does not wait.
  virtual void failure(const QString& text) = 0;
};

// What the flow takes from the rest of the root screen; each has a plain default.
struct ShareFlowHooks {
  // Opens the settings dialog (editSettings in settings_edit.h); default: nothing.
  std::function<QCoro::Task<>()> editSettings;
  // The failure dialog's text for a failed step on `port`; default: a general text (a
  // missing library has its own).
  std::function<QString(const HostFailure&, int port)> failureText;
  // The root screen's viewing flag; default: false.
  std::function<bool()> viewing;
  // Puts text on the clipboard; default: QGuiApplication's clipboard when there is one.
  std::function<void(const QString&)> setClipboard;
  // Opens "ID 与密码"; default: nothing.
  std::function<void()> openAccess;
};

QString defaultFailureText(const HostFailure& failure, int port);

// A share the host started and the flow has not yet handed on to the share state. Going
// out of scope stops it, and so does stop(); neither touches anything once the flow that
// made it is gone (`alive` false). handOn() keeps it running.
class RunningShare {
 public:
  RunningShare(ShareState& state, std::shared_ptr<bool> alive)
      : state_(&state), alive_(std::move(alive)) {}
  RunningShare(const RunningShare&) = delete;
  RunningShare& operator=(const RunningShare&) = delete;
  ~RunningShare();

  void stop();
  void handOn() { state_ = nullptr; }

 private:
  ShareState* state_;
  std::shared_ptr<bool> alive_;
};

class ShareFlow {
 public:
  // Sets state.events.closeManage to close the manage dialog.
  ShareFlow(ShareState& state, HostEntries& entries, ShareDialogs& dialogs,
            ShareFlowHooks hooks = {});
  ShareFlow(const ShareFlow&) = delete;
  ShareFlow& operator=(const ShareFlow&) = delete;
  ~ShareFlow();

  // Runs one share: startup is the record's automatic share, none when the user pressed a
  // share button. Completes when the manage dialog closes or the flow ends.
  QCoro::Task<> share(std::optional<StartupShare> startup = std::nullopt);
  // The end of an automatic share.
  void started(const StartupShare& startup);

  bool manageOpen() const { return manage_open_; }

 private:
  bool live(const std::shared_ptr<bool>& alive) const;
  void say(const QString& text) { state_.say(text); }
  void fail(const HostFailure& failure);
  // The steps of share(), in order. Each reports its own failure; a step that gives
  // nothing ends the share.
  // The options read, the dialogs (or the automatic share's values) and the confirmations.
  QCoro::Task<std::optional<ShareChoices>> choose(const std::optional<StartupShare>& startup,
                                                  const std::string& ip,
                                                  std::shared_ptr<bool> alive);
  // The chosen address as one number (0 without an address).
  std::optional<std::uint32_t> bindAddress(const ShareChoices& choices);
  // The start call; a failure here started nothing.
  HostResult<nlohmann::json> startHost(const ShareChoices& choices, std::uint32_t bound);
  // The LAN listener's invitation (moving to an automatic port when the user agrees) and the
  // clipboard and sound extras; nothing when the share was stopped.
  QCoro::Task<std::optional<std::string>> openDirect(const ShareChoices& choices,
                                                     std::uint32_t bound, RunningShare& running,
                                                     std::shared_ptr<bool> alive);
  HostResult<std::string> direct(std::uint32_t bound);
  // After a taken or refused port: asks, saves automatic port selection; true to retry.
  QCoro::Task<bool> moveToAutoPort(const HostFailure& taken, RunningShare& running,
                                   std::shared_ptr<bool> alive);
  HostStatus addExtra(const char* name, bool wanted, char* (HostEntries::*entryCall)());
  // Stops the running share, then shows the failure.
  void abandon(RunningShare& running, const HostFailure& failure);
  // The running share's invitation and choices into the share state.
  void handOn(const ShareChoices& choices, std::string invite);
  QCoro::Task<> openManage();
  QCoro::Task<> editSettingsFor(ShareDialogModel* model);

  ShareState& state_;
  HostEntries& entries_;
  ShareDialogs& dialogs_;
  ShareFlowHooks hooks_;
  bool manage_open_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace sharing
