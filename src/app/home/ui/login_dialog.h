// LoginDialog: the modal dialog that logs in to a sharing PC named by a device ID or a LAN
// address. It renders its LoginFlow (probe, safety code, confirmation, password, login)
// and forwards the user's actions to it; it closes with the invitation (invitation() set,
// accepted) or, cancelled, with none. While a login runs neither "取消" nor Esc closes it.
// The password field hides its text, offers no completion or prediction, and is wiped
// when the dialog closes. UI thread only.
#pragma once

#include <memory>
#include <optional>

#include <QDialog>
#include <QString>

#include "app/home/login_flow.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace home {

class LoginDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LoginDialog(QString target, connection::DialOptions options = {},
                       QWidget* parent = nullptr);
  ~LoginDialog() override;

  LoginFlow& flow() { return *flow_; }
  // The invitation the login gave, once accepted.
  const std::optional<QString>& invitation() const { return invitation_; }

  void done(int result) override;

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void render();
  void wipePassword();

  LoginFlow* flow_;
  std::optional<QString> invitation_;
  bool started_ = false;
  QLabel* target_;
  QProgressBar* progress_;
  QLabel* hint_;
  QLabel* code_;
  QCheckBox* confirm_;
  QLabel* passwordLabel_;
  QLineEdit* password_;
  QToolButton* reveal_;
  QLabel* error_;
  QPushButton* cancel_;
  QPushButton* action_;
};

}  // namespace home
