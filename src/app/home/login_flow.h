// LoginFlow: the decisions of the login dialog for one login target (a device ID or a LAN
// address), without widgets. It probes the sharing PC's certificate, shows its safety
// code, waits for the user to confirm it and logs in with the password, which gives an
// invitation. The dialog renders facts() and forwards the user's actions.
//
// States: probing (busy, no fingerprint) -> probe failed (error, "重试") or waiting for
// confirmation (fingerprint) -> confirmed ("登录" enabled) -> logging in (busy with a
// fingerprint: nothing can be changed, cancelled or closed) -> finished(invitation), or
// back to confirmed with an error, or after "tls_mismatch" back to probe failed.
//
// Each probe and login opens and closes its own connection. Results arrive only while
// the flow exists; destroying it (the dialog closed) cancels the dial under way. The flow
// never keeps the password. UI event loop only.
#pragma once

#include <optional>

#include <QObject>
#include <QString>

#include "app/net/cancel_source.h"
#include "app/net/password_login.h"

namespace home {

class LoginFlow : public QObject {
  Q_OBJECT

 public:
  enum class Action { none, retry, login };

  // What the dialog shows now.
  struct Facts {
    QString title;       // "通过设备 ID 连接" or "局域网直连"
    QString target;      // a device ID in groups of three, a LAN target unchanged
    bool progress;       // the indeterminate progress bar
    QString safetyCode;  // empty until the fingerprint is known
    bool confirmEnabled;
    bool passwordEnabled;
    QString error;  // empty when none
    bool cancelEnabled;
    QString actionLabel;  // "正在连接…", "重试" or "登录"
    bool actionEnabled;
    QString revealTooltip;  // "显示密码" while hidden, "隐藏密码" while shown
  };

  explicit LoginFlow(QString target, connection::DialOptions options = {},
                     QObject* parent = nullptr);
  // Ends a probe or login under way at once (its waits resume and its coroutines finish
  // here); their results are dropped.
  ~LoginFlow() override;

  Facts facts() const;
  const QString& target() const { return target_; }
  bool busy() const { return busy_; }
  bool confirmed() const { return confirmed_; }
  bool showPassword() const { return showPassword_; }
  const std::optional<QString>& fingerprint() const { return fingerprint_; }
  // The back or escape gesture closes the dialog except while a login runs.
  bool mayClose() const { return !(busy_ && fingerprint_); }

  // Starts a probe of the certificate (also the "重试" button).
  void probe();
  // The second button: a new probe or the login, as facts() labels it.
  void act(const QString& password);
  // Logs in when not busy, confirmed and a fingerprint is known; ignored otherwise.
  void login(const QString& password);
  void setConfirmed(bool on);
  void toggleShowPassword();

 signals:
  void changed();
  // The login failed: the password field is to be emptied.
  void passwordRejected();
  // The login gave this invitation; the dialog closes with it.
  void finished(const QString& invitation);

 private:
  QString target_;
  connection::DialOptions options_;
  connection::CancelSource cancel_;
  bool ending_ = false;  // the flow goes: results that arrive now are dropped
  std::optional<QString> fingerprint_;
  std::optional<QString> error_;
  bool confirmed_ = false;
  bool busy_ = false;
  bool showPassword_ = false;
};

}  // namespace home
