#include "app/sharing/share_state.h"

#include "app/sharing/host_requests.h"

namespace sharing {

namespace {

bool startsWith(const std::optional<std::string>& text, std::string_view prefix) {
  return text && text->rfind(prefix, 0) == 0;
}

// A member as an integer, or none when it is absent or not an integer.
std::optional<std::int64_t> integer(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  return it->get<std::int64_t>();
}

nlohmann::json member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nlohmann::json() : *it;
}

}  // namespace

QString scopeLabel(Scope scope) {
  switch (scope) {
    case Scope::window:
      return QStringLiteral("单个窗口");
    case Scope::windows:
      return QStringLiteral("所有可见窗口");
    case Scope::desktop:
      break;
  }
  return QStringLiteral("整个桌面");
}

ShareState::ShareState(HostEntries& entries, timing::UiClock& clock)
    : entries_(entries), clock_(clock) {}

ShareState::~ShareState() = default;

bool ShareState::watching() const { return watch_ && watch_->active(); }

void ShareState::clearSharing() {
  // Stopped, not destroyed: this may run inside the timer's own tick.
  if (watch_) watch_->stop();
  shareUri.reset();
  shareScope = Scope::window;
  shareLabel.clear();
  shareControl = false;
  shareAudio = false;
  shareClipboard = false;
  access.reset();
}

void ShareState::stop() {
  if (need(entries_, "host_stop")) entries_.stop();
  clearSharing();
}

HostStatus ShareState::watchSharing() {
  if (auto ready = need(entries_, "host_active"); !ready) return ready;
  if (!watch_) watch_ = clock_.timer(true, [this] { tick(); });
  watch_->start(kWatchMs);
  return {};
}

void ShareState::tick() {
  if (!isMounted()) return;
  if (need(entries_, "host_active") && entries_.active() != 0) {
    syncAccess();
    return;
  }
  clearSharing();
  if (events.closeManage) events.closeManage();
  announce();
  say(QStringLiteral("共享已停止，邀请链接已失效。"));
}

void ShareState::syncAccess() {
  if (!isMounted()) return;
  if (!startsWith(shareUri, "orvix+tls://")) {
    if (access) {
      access.reset();
      announce();
    }
    return;
  }
  if (!syncStep() && access) {
    access.reset();
    announce();
  }
}

// Steps 2 to 5 of a sync; a failure leaves clearing access to the caller.
HostResult<bool> ShareState::syncStep() {
  auto query = issue(entries_, kAccessQuery);
  if (!query) return query.error();
  const nlohmann::json& q = query.value();
  const int status = relayStatus();
  if (!access || member(*access, "fingerprint") != member(q, "fingerprint")) {
    std::uint32_t arg = 0;
    if (status >= 1) {
      const auto number = deviceNumber();
      if (!number) return HostFailure::format("device_id");
      arg = *number;
    }
    auto issued = generate(arg);
    if (!issued) return issued.error();
    return true;
  }
  const auto remaining = integer(q, "remaining");
  if (!remaining) return HostFailure::format("remaining");
  if (member(q, "viewers") == member(*access, "viewers") &&
      member(q, "fixed") == member(*access, "fixed") &&
      integer(*access, "remaining") == remaining && status == relayState) {
    return false;
  }
  nlohmann::json next = q;
  if (*remaining > 0) {
    const auto password = access->find("password");
    if (password != access->end() && !password->is_null()) {
      next["password"] = *password;
    } else {
      next.erase("password");
    }
  }
  relayState = status;
  access = std::move(next);
  announce();
  return true;
}

HostResult<nlohmann::json> ShareState::generate(std::uint32_t arg) {
  auto issued = issue(entries_, arg);
  if (!issued) return issued;
  access = issued.value();
  relayState = relayStatus();
  announce();
  return issued;
}

int ShareState::relayStatus() {
  if (!shareUri || startsWith(shareUri, "orvix+ai://")) return -1;
  if (!need(entries_, "host_relay_status")) return -1;
  return entries_.relayStatus();
}

void ShareState::refreshPassword(bool relay) {
  std::optional<std::uint32_t> arg = relay ? deviceNumber() : std::optional<std::uint32_t>(0);
  if (arg && generate(*arg)) {
    say(QStringLiteral("已生成新的临时密码"));
    return;
  }
  say(QStringLiteral("请先开启局域网共享。"));
}

bool ShareState::aiActive() const { return startsWith(shareUri, "orvix+ai://"); }

QString ShareState::shareMode() const {
  QString text = shareControl ? QStringLiteral("允许控制") : QStringLiteral("只读");
  if (shareAudio) text += QStringLiteral(" · 系统声音");
  if (shareClipboard) text += QStringLiteral(" · 文本剪贴板");
  return text;
}

QString ShareState::previewAddress() const {
  if (preferences.ips.empty()) return {};
  const QString address = QString::fromStdString(preferences.ips.front());
  const QString portText = preferences.port ? QString::number(*preferences.port) : QString();
  return address + QLatin1Char(':') + portText;
}

std::optional<std::uint32_t> ShareState::deviceNumber() const {
  if (deviceId.isEmpty()) return std::nullopt;
  for (const QChar c : deviceId) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
  }
  bool ok = false;
  const std::uint32_t number = deviceId.toUInt(&ok);
  if (!ok) return std::nullopt;
  return number;
}

}  // namespace sharing
