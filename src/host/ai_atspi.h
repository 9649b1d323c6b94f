// The controls of one X window from the desktop's accessibility tree (AT-SPI): the
// application is found by the window's process (_NET_WM_PID), else by a top-level window
// of the same name; its window by the X window's current title. Each walk reads the tree
// afresh and keeps the showing elements that have a name or an action: their role, name, states
// and screen extents, "set_text" for editable text and "invoke" for another element with
// actions. What a field holds is not listed (the picture shows what the window shows).
//
// Without an accessibility bus (no AT_SPI_BUS_ADDRESS, no AT_SPI_BUS on the root window,
// no session bus) the list is empty and no bus is ever contacted. A walk is bounded in
// elements, depth and time, so a slow application cannot stall the share.
// AT-SPI is used by one thread at a time across the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/ai_controls.h"

namespace host {

class AtspiControls final : public ControlSource {
 public:
  // For the window `xid` on `display` (":N"; empty: $DISPLAY); none when the display
  // cannot be reached or the window is gone.
  static std::unique_ptr<AtspiControls> forWindow(std::uint32_t xid,
                                                  const std::string& display = {});

  ~AtspiControls() override;
  AtspiControls(const AtspiControls&) = delete;
  AtspiControls& operator=(const AtspiControls&) = delete;

  nlohmann::json controls(std::string_view title) override;
  // Whether an accessibility bus was found for this window's desktop.
  bool hasBus() const { return bus_; }

 private:
  AtspiControls(std::uint32_t pid, bool bus) : pid_(pid), bus_(bus) {}

  std::uint32_t pid_;  // 0: unknown
  bool bus_;
  std::shared_ptr<void> window_;  // the window's element in the tree, once found
};

}  // namespace host
