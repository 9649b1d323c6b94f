// ShareButton: the home page's outlined share button. It shows the share state's text
// and icon after refresh(), is disabled while the options are read, and runs the share flow
// when pressed.
#pragma once

#include <QPushButton>

#include "app/sharing/share_flow.h"

namespace sharing::ui {

class ShareButton : public QPushButton {
  Q_OBJECT

 public:
  // The state and the flow must outlive the button.
  ShareButton(ShareState& state, ShareFlow& flow, QWidget* parent = nullptr);

  // Renders the state again (call it on every screen update).
  void refresh();

 private:
  ShareState& state_;
  ShareFlow& flow_;
};

}  // namespace sharing::ui
