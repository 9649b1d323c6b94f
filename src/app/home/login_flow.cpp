#include "app/home/login_flow.h"

#include <qcoro/qcorotask.h>

#include <utility>

#include "app/net/connection_messages.h"
#include "app/net/login_target.h"

namespace home {

LoginFlow::LoginFlow(QString target, connection::DialOptions options, QObject* parent)
    : QObject(parent), target_(std::move(target)), options_(std::move(options)) {
  options_.token = connection::CancelToken(&cancel_);
}

LoginFlow::Facts LoginFlow::facts() const {
  const bool deviceId = connection::isDeviceId(target_);
  Facts f;
  f.title = deviceId ? QStringLiteral("通过设备 ID 连接") : QStringLiteral("局域网直连");
  f.target = deviceId ? connection::groupCode(target_, 3) : target_;
  f.progress = busy_;
  f.safetyCode = fingerprint_ ? connection::safetyCode(*fingerprint_) : QString();
  f.confirmEnabled = !busy_;
  f.passwordEnabled = !busy_;
  f.error = error_.value_or(QString());
  f.cancelEnabled = mayClose();
  if (!fingerprint_) {
    f.actionLabel = busy_ ? QStringLiteral("正在连接…") : QStringLiteral("重试");
    f.actionEnabled = !busy_;
  } else {
    f.actionLabel = QStringLiteral("登录");
    f.actionEnabled = !busy_ && confirmed_;
  }
  f.revealTooltip = showPassword_ ? QStringLiteral("隐藏密码") : QStringLiteral("显示密码");
  return f;
}

void LoginFlow::probe() {
  if (busy_) return;
  busy_ = true;
  fingerprint_.reset();
  error_.reset();
  confirmed_ = false;
  emit changed();
  QCoro::connect(connection::probeFingerprint(target_, options_), this,
                 [this](connection::Result<QString> result) {
                   if (ending_) return;
                   if (result) {
                     fingerprint_ = result.value();
                   } else {
                     error_ = connection::connectionError(result.error());
                   }
                   busy_ = false;
                   emit changed();
                 });
}

LoginFlow::~LoginFlow() {
  ending_ = true;
  cancel_.end();
}

void LoginFlow::act(const QString& password) {
  if (fingerprint_) {
    login(password);
  } else if (!busy_) {
    probe();
  }
}

void LoginFlow::login(const QString& password) {
  if (busy_ || !confirmed_ || !fingerprint_) return;
  busy_ = true;
  error_.reset();
  emit changed();
  QCoro::connect(connection::passwordLogin(target_, *fingerprint_, password, options_), this,
                 [this](connection::Result<QString> result) {
                   if (ending_) return;
                   if (result) {
                     busy_ = false;
                     emit finished(result.value());
                     return;
                   }
                   emit passwordRejected();
                   error_ = connection::connectionError(result.error());
                   busy_ = false;
                   if (result.error().isState(connection::ErrorCode::tls_mismatch)) {
                     fingerprint_.reset();
                     confirmed_ = false;
                   }
                   emit changed();
                 });
}

void LoginFlow::setConfirmed(bool on) {
  if (busy_ || confirmed_ == on) return;
  confirmed_ = on;
  emit changed();
}

void LoginFlow::toggleShowPassword() {
  showPassword_ = !showPassword_;
  emit changed();
}

}  // namespace home
