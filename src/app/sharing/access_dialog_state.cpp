#include "app/sharing/access_dialog_state.h"

#include <limits>
#include <utility>

#include "app/net/login_target.h"
#include "app/sharing/access_text.h"

namespace sharing {

std::optional<std::uint32_t> deviceIdNumber(const QString& deviceId) {
  if (deviceId.isEmpty() || deviceId.size() > 10) return std::nullopt;
  std::uint64_t n = 0;
  for (const QChar c : deviceId) {
    if (c < u'0' || c > u'9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c.unicode() - u'0');
  }
  if (n > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(n);
}

AccessDialogState::AccessDialogState(AccessDialogInputs inputs, timing::UiClock& clock,
                                     Events events)
    : inputs_(std::move(inputs)),
      clock_(clock),
      events_(std::move(events)),
      status_(inputs_.relayStatus ? inputs_.relayStatus() : -1),
      relay_(status_ > 0),
      access_(std::move(inputs_.access)) {
  inputs_.access.reset();
  if (access_) {
    const auto remaining = accessInteger(*access_, "remaining");
    expiresAt_ = clock_.now() + (remaining ? *remaining * 1000 : kLifetimeMs);
  }
  timer_ = clock_.timer(true, [this] { tick(); });
  timer_->start(static_cast<int>(kTickMs));
}

AccessDialogState::~AccessDialogState() {
  timer_.reset();
  dropAccess();
}

void AccessDialogState::changed() {
  if (events_.changed) events_.changed();
}

void AccessDialogState::dropAccess() {
  if (access_) wipeAccessPassword(*access_);
  access_.reset();
}

void AccessDialogState::tick() {
  const int s = inputs_.relayStatus ? inputs_.relayStatus() : -1;
  if (s < 0) {
    timer_->stop();
    if (events_.close) events_.close();
    return;
  }
  bool update = false;
  if (expiresAt_ && clock_.now() >= *expiresAt_) {
    dropAccess();
    expiresAt_.reset();
    shown_ = false;
    message_ = QStringLiteral("密码已过期，请重新生成。");
    update = true;
  }
  if (s != status_) {
    status_ = s;
    update = true;
  }
  if (update) changed();
}

void AccessDialogState::setRelay(bool on) {
  relay_ = on;
  dropAccess();
  expiresAt_.reset();  // the expiry belonged to the dropped password
  shown_ = false;
  changed();
}

void AccessDialogState::generate() {
  const auto fail = [this] {
    message_ = QStringLiteral("请先选择局域网地址并开始普通桌面或窗口共享。");
    changed();
  };
  std::uint32_t arg = 0;
  if (relay_) {
    const auto id = deviceIdNumber(inputs_.deviceId);
    if (!id) return fail();
    arg = *id;
  }
  if (!inputs_.generate) return fail();
  auto issued = inputs_.generate(arg);
  if (!issued.ok()) return fail();
  dropAccess();
  access_ = std::move(issued.value());
  status_ = inputs_.relayStatus ? inputs_.relayStatus() : -1;
  expiresAt_ = clock_.now() + kLifetimeMs;
  message_.reset();
  shown_ = false;
  changed();
}

void AccessDialogState::stop() { timer_->stop(); }

void AccessDialogState::toggleShown() {
  if (!access_) return;
  shown_ = !shown_;
  changed();
}

QString AccessDialogState::relayLine() const {
  switch (status_) {
    case 2:
      return QStringLiteral("中继已上线");
    case 3:
      return QStringLiteral("中继已配对");
    case 1:
      return QStringLiteral("正在连接中继…");
    default:
      return QStringLiteral("当前仅局域网直连");
  }
}

std::optional<QString> AccessDialogState::deviceIdText() const {
  if (!relay_) return std::nullopt;
  return connection::groupCode(inputs_.deviceId, 3);
}

QString AccessDialogState::intro() const {
  if (relay_) return QStringLiteral("生成密码后，本机会向中继登记设备 ID。停止共享即下线。");
  if (status_ < 1) return QStringLiteral("生成密码后，对方可以通过局域网地址登录。");
  return QStringLiteral("生成密码后将断开中继并切换为局域网直连。");
}

std::vector<AccessDialogState::Row> AccessDialogState::rows() const {
  if (!access_) return {};
  const QString address = accessText(*access_, "address").value_or(QString());
  const QString safety =
      connection::safetyCode(accessText(*access_, "fingerprint").value_or(QString()));
  const QString password =
      shown_ ? connection::groupCode(accessText(*access_, "password").value_or(QString()), 4)
             : QStringLiteral("••••  ••••  ••••");
  return {
      {QStringLiteral("局域网地址"), address, withoutSpaces(address), false},
      {QStringLiteral("安全码"), safety, withoutSpaces(safety), false},
      {QStringLiteral("一次性密码 · 10 分钟内有效"), password, std::nullopt, true},
  };
}

QString AccessDialogState::toggleTooltip() const {
  return shown_ ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
}

QString AccessDialogState::mainButtonText() const {
  return access_ ? QStringLiteral("重新生成") : QStringLiteral("生成密码");
}

}  // namespace sharing
