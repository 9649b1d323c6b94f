// The dialog "ID 与密码": renders AccessDialogState and forwards clicks to it. It closes
// itself within a second of the share's end; its timer stops when it closes.
#pragma once

#include <memory>

#include <QDialog>

#include "app/net/ui_clock.h"
#include "app/sharing/access_dialog_state.h"

class QPushButton;
class QVBoxLayout;
class QWidget;

namespace sharing {

class AccessDialog : public QDialog {
  Q_OBJECT

 public:
  AccessDialog(AccessDialogInputs inputs, timing::UiClock& clock = timing::qtClock(),
               QWidget* parent = nullptr);
  ~AccessDialog() override;

  const AccessDialogState& state() const { return *state_; }
  void done(int result) override;

 private:
  void render();

  QVBoxLayout* column_;
  QWidget* content_ = nullptr;  // rebuilt on every change
  QPushButton* main_;
  std::unique_ptr<AccessDialogState> state_;
};

}  // namespace sharing
