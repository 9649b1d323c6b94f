// The home page's access panel (the first block of its sharing column): renders
// HostAccessState, rebuilt whenever the root screen hands it new inputs. The 15-second hide
// of a shown password runs on the given clock.
#pragma once

#include <memory>

#include <QWidget>

#include "app/net/ui_clock.h"
#include "app/sharing/access_panel_state.h"

class QVBoxLayout;

namespace sharing {

class HostAccessPanel : public QWidget {
  Q_OBJECT

 public:
  // Without a copy action the panel copies to the system clipboard.
  explicit HostAccessPanel(HostAccessActions actions, timing::UiClock& clock = timing::qtClock(),
                           QWidget* parent = nullptr);
  ~HostAccessPanel() override;

  void setInputs(HostAccessInputs inputs);
  const HostAccessState& state() const { return *state_; }

 private:
  void render();

  QVBoxLayout* column_;
  QWidget* content_ = nullptr;  // rebuilt on every change
  std::unique_ptr<HostAccessState> state_;
};

}  // namespace sharing
