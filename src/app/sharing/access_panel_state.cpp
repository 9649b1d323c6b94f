#include "app/sharing/access_panel_state.h"

#include <utility>

#include "app/net/login_target.h"
#include "app/sharing/access_text.h"

namespace sharing {

HostAccessInputs hostAccessInputs(QString address, bool sharing,
                                  std::optional<nlohmann::json> access,
                                  const ShareSettingsRecord& preferences, int relayState) {
  const auto isTrue = [](const nlohmann::json& object) {
    const auto it = object.find("fixed");
    return it != object.end() && *it == nlohmann::json(true);
  };
  const bool own = access && access->is_object() && access->contains("fixed");
  const bool fixed = own ? isTrue(*access) : preferences.fixed;
  return {std::move(address), fixed, sharing, std::move(access), relayState};
}

HostAccessState::HostAccessState(timing::UiClock& clock, HostAccessActions actions,
                                 std::function<void()> changed)
    : actions_(std::move(actions)), changed_(std::move(changed)) {
  hideTimer_ = clock.timer(false, [this] {
    shown_ = false;
    this->changed();
  });
}

HostAccessState::~HostAccessState() {
  hideTimer_.reset();
  if (inputs_.access) wipeAccessPassword(*inputs_.access);
}

void HostAccessState::changed() {
  if (changed_) changed_();
}

namespace {

// The password text of an access state, read in place; null when there is none.
const std::string* passwordOf(const std::optional<nlohmann::json>& access) {
  if (!access || !access->is_object()) return nullptr;
  const auto it = access->find("password");
  if (it == access->end() || !it->is_string()) return nullptr;
  return &it->get_ref<const std::string&>();
}

}  // namespace

void HostAccessState::update(HostAccessInputs inputs) {
  const std::string* before = passwordOf(inputs_.access);
  const std::string* after = passwordOf(inputs.access);
  const bool same = before == after || (before && after && *before == *after);
  if (inputs_.access) wipeAccessPassword(*inputs_.access);
  inputs_ = std::move(inputs);
  if (!same) {
    hideTimer_->stop();
    shown_ = false;
  }
  changed();
}

void HostAccessState::toggle() {
  hideTimer_->stop();
  shown_ = !shown_;
  if (shown_) hideTimer_->start(kHideMs);
  changed();
}

void HostAccessState::copy(const QString& text) {
  if (!actions_.copy || !actions_.copy(text)) return;
  if (actions_.notice) actions_.notice(QStringLiteral("已复制"), kNoticeMs);
}

void HostAccessState::copyAddress() {
  const QString address = view().address;
  if (view().copyAddress) copy(address);
}

void HostAccessState::copyPassword() {
  if (const std::string* p = passwordOf(inputs_.access)) copy(QString::fromStdString(*p));
}

void HostAccessState::regenerate() {
  if (actions_.relay) actions_.relay(inputs_.relayState > 0);
}

void HostAccessState::setRelay(bool on) {
  if (actions_.relay) actions_.relay(on);
}

void HostAccessState::openSettings() {
  if (actions_.settings) actions_.settings();
}

HostAccessView HostAccessState::view() const {
  HostAccessView v;
  const nlohmann::json* access = inputs_.access ? &*inputs_.access : nullptr;
  if (inputs_.sharing && !access) {
    v.inviteOnly = true;
    return v;
  }
  v.address = access ? accessText(*access, "address").value_or(inputs_.address) : inputs_.address;
  v.copyAddress = !v.address.isEmpty();
  if (v.address.isEmpty()) v.address = QStringLiteral("暂无可用网卡");
  v.fixed = inputs_.fixed;
  v.hasAccess = access != nullptr;
  if (access) {
    if (const auto p = accessText(*access, "password")) {
      v.hasPassword = true;
      v.password = shown_ ? connection::groupCode(*p, 4) : QStringLiteral("•••• •••• ••••");
      v.toggleText = shown_ ? QStringLiteral("隐藏临时密码") : QStringLiteral("显示临时密码");
      if (const auto r = accessInteger(*access, "remaining")) {
        const std::int64_t minutes = *r > 0 ? (*r + 59) / 60 : 0;
        v.remaining =
            QStringLiteral("单次有效 · 剩余 ") + QString::number(minutes) + QStringLiteral(" 分钟");
      }
    }
    if (const auto n = accessInteger(*access, "viewers")) {
      v.viewers = QStringLiteral("正在查看  ") + QString::number(*n) +
                  QStringLiteral(" / 4 台 · 首台优先控制");
    }
    if (const auto f = accessText(*access, "fingerprint"))
      v.safetyCode = connection::safetyCode(*f);
  }
  switch (inputs_.relayState) {
    case 1:
      v.relayLine = QStringLiteral("ID 中继连接中…");
      break;
    case 2:
      v.relayLine = QStringLiteral("ID 中继已上线");
      break;
    case 3:
      v.relayLine = QStringLiteral("ID 中继已配对");
      break;
    default:
      v.relayLine = QStringLiteral("允许 ID 中继");
  }
  v.relayOn = inputs_.relayState > 0;
  return v;
}

}  // namespace sharing
