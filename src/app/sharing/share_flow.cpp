/*
 * Runs one share as a chain of coroutines: choices are gathered and confirmed, the host is
 * started, a LAN listener is opened when wanted, and the result is written into the ShareState
 * that the manage dialog works from. Between the host's reply and that hand-over, a RunningShare
 * in share()'s frame owns the share, so an early return stops it. The flow object can be destroyed
 * while a coroutine waits, so each one holds its own copy of the alive flag and must test it after
 * a wait before touching a member.
 */
#include "app/sharing/share_flow.h"

#include <algorithm>

#include <QClipboard>
#include <QGuiApplication>

#include "app/sharing/host_requests.h"
#include "app/sharing/ipv4.h"
#include "app/sharing/share_options.h"

namespace sharing {

namespace {

// A missing key and a value of another type both give none, so get<std::string>() can't throw
// here.
std::optional<std::string> text(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Only the JSON boolean true counts: a missing key, 1 or "true" all give false.
bool isTrue(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && *it == true;
}

bool listed(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// The "uri" of a start or listener reply.
HostResult<std::string> invitation(const HostResult<nlohmann::json>& reply) {
  if (!reply) return reply.error();
  auto uri = text(reply.value(), "uri");
  if (!uri) return HostFailure::format("uri");
  return *uri;
}

void systemClipboard(const QString& value) {
  // With no application object, or only a QCoreApplication, the cast gives null and nothing is
  // copied.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (auto* board = QGuiApplication::clipboard()) board->setText(value);
  }
}

}  // namespace

QString defaultFailureText(const HostFailure& failure, int) {
  if (failure.kind == HostFailure::Kind::load || failure.kind == HostFailure::Kind::address) {
    return QStringLiteral("无法加载共享组件，请完整解压同一版本的安装包。");
  }
  return QStringLiteral("无法启动共享，请重新选择显示器或窗口，关闭附加选项后重试。");
}

ManageSession::ManageSession(ShareState& state, std::string uri,
                             std::function<void(const QString&)> setClipboard,
                             std::function<void()> openAccess)
    : state_(state),
      uri_(std::move(uri)),
      setClipboard_(std::move(setClipboard)),
      openAccess_(std::move(openAccess)) {}

// A stopped share leaves shareUri empty, which never equals uri_, so it's refused like a replaced
// one.
bool ManageSession::copy(const QString& value, const QString& notice) {
  if (state_.shareUri != uri_) return false;  // the share changed: nothing is copied
  if (setClipboard_) setClipboard_(value);
  // Tested again because the hook is foreign code and the share may have changed while it ran; the
  // caller then gets false and no notice appears.
  if (state_.shareUri != uri_) return false;
  if (state_.isMounted()) state_.say(notice);
  return true;
}

void ManageSession::stop() {
  state_.stop();
  state_.announce();
}

ShareFlow::ShareFlow(ShareState& state, HostEntries& entries, ShareDialogs& dialogs,
                     ShareFlowHooks hooks)
    : state_(state), entries_(entries), dialogs_(dialogs), hooks_(std::move(hooks)) {
  // Filled in here so that fail() can call failureText without testing it; the hooks that stay
  // empty are tested where they're used.
  if (!hooks_.failureText) hooks_.failureText = defaultFailureText;
  if (!hooks_.setClipboard) hooks_.setClipboard = systemClipboard;
  state_.events.closeManage = [this] {
    if (manage_open_) dialogs_.closeManage();
  };
}

ShareFlow::~ShareFlow() {
  *alive_ = false;
  // The callback captures this, and the state outlives the flow, so it must be cleared here.
  state_.events.closeManage = nullptr;
}

// Takes the caller's copy of the flag and reads it first; state_ may only be read when the flow
// still exists.
bool ShareFlow::live(const std::shared_ptr<bool>& alive) const {
  return *alive && state_.isMounted();
}

void ShareFlow::fail(const HostFailure& failure) {
  if (!state_.isMounted()) return;
  dialogs_.failure(hooks_.failureText(failure, preferredPort(state_.preferences)));
}

// The model lives in choose()'s frame, so the pointer is good only until dialogs_.share completes.
QCoro::Task<> ShareFlow::editSettingsFor(ShareDialogModel* model) {
  auto alive = alive_;
  if (hooks_.editSettings) co_await hooks_.editSettings();
  if (*alive) model->setPreferences(state_.preferences);
}

RunningShare::~RunningShare() { stop(); }

// Clearing state_ makes this happen once: after abandon() or handOn() the destructor finds null
// and does nothing.
void RunningShare::stop() {
  if (state_ != nullptr && *alive_) state_->stop();
  state_ = nullptr;
}

QCoro::Task<> ShareFlow::share(std::optional<StartupShare> startup) {
  auto alive = alive_;
  state_.preferences = ShareSettingsRecord::read(readPreferences(entries_));

  std::string ip;
  if (startup) {
    const std::optional<std::string>& wanted = startup->ip;
    // A missing address becomes a plain false, so the test below treats it, an unreadable address
    // and a public one alike.
    const auto isPrivate = wanted ? privateAddress(*wanted) : HostResult<bool>(false);
    if (state_.shareUri || !wanted || !isPrivate || !isPrivate.value() ||
        !listed(state_.preferences.ips, *wanted)) {
      say(QStringLiteral("未自动共享，请检查「密码与端口」中的局域网地址。"));
      co_return;
    }
    ip = *wanted;
  }
  // Only a run started by the user gets here with a share already running; it shows that share
  // instead of starting a second one.
  if (state_.shareUri) {
    co_await openManage();
    co_return;
  }

  std::optional<ShareChoices> choices = co_await choose(startup, ip, alive);
  if (!choices) co_return;
  const std::optional<std::uint32_t> bound = bindAddress(*choices);
  if (!bound) co_return;
  auto startReply = startHost(*choices, *bound);
  if (!startReply) {
    fail(startReply.error());  // a failed start call started nothing
    co_return;
  }

  // From here on a share runs: every way out but handing it on stops it.
  RunningShare running(state_, alive);
  // A reply without a usable "uri" still belongs to a started share, so it has to be stopped as
  // well as reported.
  auto uri = invitation(startReply);
  if (!uri) {
    abandon(running, uri.error());
    co_return;
  }
  std::string invite = uri.value();
  // An AI share skips this step because its address already went into the start call. For other
  // LAN shares the listener's invitation replaces the one from the start reply.
  if (choices->address && !choices->ai) {
    auto direct = co_await openDirect(*choices, *bound, running, alive);
    if (!direct) co_return;
    invite = std::move(*direct);
  }
  // Done while the guard still owns the share, so a watch that can't start also ends the share.
  if (auto watch = state_.watchSharing(); !watch) {
    abandon(running, watch.error());
    co_return;
  }
  running.handOn();
  handOn(*choices, std::move(invite));

  // The share is handed on by now and keeps running even if the screen is no longer shown; only
  // the notice or dialog is dropped.
  if (!state_.isMounted()) co_return;
  if (startup) {
    started(*startup);
    co_return;
  }
  co_await openManage();
}

QCoro::Task<std::optional<ShareChoices>> ShareFlow::choose(
    const std::optional<StartupShare>& startup, const std::string& ip,
    std::shared_ptr<bool> alive) {
  // Doubles as a guard against re-entry: a second press during the options read ends here without
  // a message.
  if (state_.loadingOptions) co_return std::nullopt;
  state_.loadingOptions = true;
  state_.announce();
  auto read = co_await windowsOptions(entries_);
  if (!*alive) co_return std::nullopt;
  if (!state_.isMounted()) co_return std::nullopt;
  state_.loadingOptions = false;
  state_.announce();
  if (!read) {
    fail(read.error());
    co_return std::nullopt;
  }
  ShareOptions found = read.take();
  if (found.windows.empty() && found.monitors.empty()) {
    say(QStringLiteral("未找到可共享的显示器或窗口。请检查桌面状态后重试。"));
    co_return std::nullopt;
  }
  const auto primary = primaryMonitor(found);
  // The shareUri test repeats the one in share() because another share may have begun during the
  // read.
  if (startup && (!primary || !found.addresses.contains(QString::fromStdString(ip)) ||
                  state_.shareUri || (hooks_.viewing && hooks_.viewing()))) {
    say(QStringLiteral("未自动共享，请检查主显示器和局域网地址。"));
    co_return std::nullopt;
  }
  ShareChoices choices = defaultChoices(std::move(found), primary.value_or(0));
  if (startup) {
    choices.address = QString::fromStdString(ip);
    choices.scope = Scope::desktop;
    choices.control = startup->control;
  } else {
    ShareDialogModel model(choices, state_.preferences);
    ShareDialogModel* modelPtr = &model;
    const bool go = co_await dialogs_.share(
        model, [this, modelPtr]() -> QCoro::Task<> { return editSettingsFor(modelPtr); });
    if (!live(alive) || !go) co_return std::nullopt;
  }

  // Must precede the confirmations, so that they ask about what will be granted. For example, ai
  // chosen together with a desktop is dropped here, and no AI question follows.
  applyEffective(choices);
  if (choices.ai) {
    const bool go = co_await dialogs_.confirmAi(choices);
    if (!live(alive) || !go) co_return std::nullopt;
  }
  if (!startup && choices.desktop() && choices.control) {
    const bool go = co_await dialogs_.confirmDesktop(choices);
    if (!live(alive) || !go) co_return std::nullopt;
  }
  co_return choices;
}

std::optional<std::uint32_t> ShareFlow::bindAddress(const ShareChoices& choices) {
  // Zero is a valid result meaning no address; callers must test the optional itself, not its
  // number.
  if (!choices.address) return 0;
  // Qualified because the std::string argument would otherwise bring std::bind into the lookup.
  auto folded = sharing::bind(choices.address->toStdString());
  if (!folded) {
    fail(folded.error());
    return std::nullopt;
  }
  return folded.value();
}

HostResult<nlohmann::json> ShareFlow::startHost(const ShareChoices& choices, std::uint32_t bound) {
  const StartCall call = startCall(choices, bound);
  // This name and the call below are picked by the same test and must stay in step, or need()
  // would check a different entry from the one called.
  const char* entry = call.entry == StartCall::Entry::monitor ? "host_start_monitor"
                      : call.entry == StartCall::Entry::ai    ? "host_start_ai"
                                                              : "host_start";
  if (auto ready = need(entries_, entry); !ready) return ready.error();
  char* reply =
      call.entry == StartCall::Entry::monitor ? entries_.startMonitor(call.key, call.flags)
      : call.entry == StartCall::Entry::ai    ? entries_.startAi(call.xid, call.ipv4, call.flags)
                                              : entries_.start(call.xid, call.mode, call.flags);
  return result(entries_, reply);
}

HostResult<std::string> ShareFlow::direct(std::uint32_t bound) {
  if (auto ready = need(entries_, "host_direct"); !ready) return ready.error();
  return invitation(result(entries_, entries_.direct(bound)));
}

QCoro::Task<std::optional<std::string>> ShareFlow::openDirect(const ShareChoices& choices,
                                                              std::uint32_t bound,
                                                              RunningShare& running,
                                                              std::shared_ptr<bool> alive) {
  auto listener = direct(bound);
  // Only a taken or denied port can be cured by another port, and only while automatic selection
  // is off. The retry happens once; a second failure falls through to abandon().
  if (!listener &&
      (listener.error().isHost(HostCode::port_in_use) ||
       listener.error().isHost(HostCode::port_denied)) &&
      !state_.preferences.autoPort && live(alive)) {
    if (!co_await moveToAutoPort(listener.error(), running, alive)) co_return std::nullopt;
    listener = direct(bound);
  }
  if (!listener) {
    abandon(running, listener.error());
    co_return std::nullopt;
  }

  state_.preferences = ShareSettingsRecord::read(readPreferences(entries_));
  // Clipboard needs control as well as a desktop, sound just a desktop. A LAN window share wants
  // neither, so both calls succeed without reaching the host.
  HostStatus added =
      addExtra("host_clipboard", choices.desktop() && choices.control && choices.clipboard,
               &HostEntries::clipboard);
  if (added) {
    added = addExtra("host_audio", choices.desktop() && choices.audio, &HostEntries::audio);
  }
  if (!added) {
    abandon(running, added.error());
    co_return std::nullopt;
  }
  co_return listener.take();
}

QCoro::Task<bool> ShareFlow::moveToAutoPort(const HostFailure& taken, RunningShare& running,
                                            std::shared_ptr<bool> alive) {
  const int port = preferredPort(state_.preferences);
  const bool retry = co_await dialogs_.port(port, hooks_.failureText(taken, port));
  // Kept apart from the next test: with the flow gone nothing may be touched, while a cancel or a
  // hidden screen must still stop the share, without a failure dialog.
  if (!*alive) co_return false;
  if (!retry || !live(alive)) {
    running.stop();
    co_return false;
  }
  nlohmann::ordered_json record;
  record["port"] = port;
  record["autoPort"] = true;
  auto saved = co_await saveShareSettings(entries_, std::move(record));
  if (!*alive) co_return false;
  // Only a save the host confirmed replaces the preferences.
  if (saved && !isTrue(saved.value(), "ok")) {
    // A reply of {"ok": false} without an "error" string becomes a refusal named "share_settings",
    // and then takes the same path as a save that failed outright.
    saved = HostFailure::refused(text(saved.value(), "error").value_or("share_settings"));
  }
  if (!saved) {
    abandon(running, saved.error());
    co_return false;
  }
  state_.preferences = ShareSettingsRecord::read(saved.value());
  if (!live(alive)) {
    running.stop();
    co_return false;
  }
  co_return true;
}

HostStatus ShareFlow::addExtra(const char* name, bool wanted, char* (HostEntries::*entryCall)()) {
  // An extra that isn't wanted counts as success, so callers can pass the condition straight in.
  if (!wanted) return {};
  if (auto ready = need(entries_, name); !ready) return ready;
  auto answer = result(entries_, (entries_.*entryCall)());
  if (!answer) return answer.error();
  return {};
}

void ShareFlow::abandon(RunningShare& running, const HostFailure& failure) {
  // Stops first, since fail() returns early when the screen isn't shown.
  running.stop();
  fail(failure);
}

void ShareFlow::handOn(const ShareChoices& choices, std::string invite) {
  state_.shareUri = std::move(invite);
  state_.shareScope = choices.scope;
  state_.shareLabel = choices.desktop() ? choices.monitorText() : QString();
  state_.shareControl = choices.control;
  // Sound and clipboard are requested only in openDirect(), which needs an address. A desktop
  // shared on this PC only with audio ticked is therefore recorded as having no sound.
  state_.shareAudio = choices.audio && choices.desktop() && choices.address.has_value();
  state_.shareClipboard =
      choices.clipboard && choices.control && choices.desktop() && choices.address.has_value();
  // Announced last, so listeners see the invitation and its flags together.
  state_.announce();
}

QCoro::Task<> ShareFlow::openManage() {
  auto alive = alive_;
  state_.syncAccess();
  if (!state_.shareUri) co_return;
  // The session gets its own copy of the invitation, which is how copy() notices that the share
  // has changed since the dialog opened.
  ManageSession session(state_, *state_.shareUri, hooks_.setClipboard, hooks_.openAccess);
  // Set before the wait, because closeManage ignores requests while this is false.
  manage_open_ = true;
  co_await dialogs_.manage(session);
  if (*alive) manage_open_ = false;
}

void ShareFlow::started(const StartupShare& startup) {
  state_.syncAccess();
  if (startup.relay) {
    const auto number = state_.deviceNumber();
    // A relay failure doesn't stop the share; the user gets this message in place of the success
    // text.
    if (!number || !state_.generate(*number)) {
      say(QStringLiteral("主显示器已共享，但 ID 中继启动失败。"));
      return;
    }
  }
  say(startup.control ? QStringLiteral("已自动共享主显示器，允许远程控制。")
                      : QStringLiteral("已自动共享主显示器，仅允许查看。"));
}

}  // namespace sharing
