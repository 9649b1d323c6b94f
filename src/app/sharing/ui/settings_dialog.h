// The dialog "密码与端口": renders ShareSettingsState and forwards the user's edits to it.
// It closes itself with the saved record (savedRecord()) or with nothing on "取消"; it
// cannot be closed while a save runs, and a click outside it does nothing. Both password
// fields are wiped whenever the dialog closes or is destroyed.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QDialog>
#include <nlohmann/json.hpp>

#include "app/sharing/settings_state.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace sharing {

class ShareSettingsDialog : public QDialog {
  Q_OBJECT

 public:
  ShareSettingsDialog(ShareSettingsInputs inputs, SaveSettings save, QWidget* parent = nullptr);
  ~ShareSettingsDialog() override;

  // The record of the save that closed the dialog; none after "取消".
  const std::optional<nlohmann::json>& savedRecord() const { return saved_; }
  const ShareSettingsState& state() const { return *state_; }

  void done(int result) override;
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void render();
  void wipePasswords();

  std::optional<nlohmann::json> saved_;
  QRadioButton* autoPort_;
  QRadioButton* fixedPort_;
  QLabel* portLabel_;
  QLineEdit* port_;
  QPushButton* restoreDefault_;
  QLabel* portHelp_;
  QCheckBox* fixed_;
  QLabel* fixedHelp_;
  QWidget* passwordBlock_;
  QLabel* newPasswordLabel_;
  QLineEdit* newPassword_;
  QLineEdit* confirmPassword_;
  QCheckBox* autoShare_;
  QWidget* autoBlock_;
  QComboBox* ips_;
  QCheckBox* control_;
  QCheckBox* relay_;
  QLabel* message_;
  QPushButton* cancel_;
  QPushButton* save_;
  std::unique_ptr<ShareSettingsState> state_;  // last: its events reach the widgets above
};

// Opens the dialog as a window-modal child of `parent` that deletes itself once closed, and
// calls `closed` then: with the saved record, or with none. It fits editSettings' openDialog.
void openShareSettings(QWidget* parent, ShareSettingsInputs inputs, SaveSettings save,
                       std::function<void(std::optional<nlohmann::json> record)> closed);

}  // namespace sharing
