// Where an AI share's control list comes from: the shared window's accessibility tree in
// production (AtspiControls, host/ai_atspi.h), a fixed list in tests.
//
// A control is a JSON object: "id" (a non-empty text, unique in the list), "role",
// "name", "enabled", "actions" (the ops an agent may ask for: "invoke", "set_text"),
// "rect" ([x, y, width, height] on the screen, like the frame's window rect) and "states".
#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

namespace host {

class ControlSource {
 public:
  virtual ~ControlSource() = default;
  // The window's controls now, `title` being its title as just captured: a JSON array of
  // at most 512 control objects, empty when none can be read. One thread at a time.
  virtual nlohmann::json controls(std::string_view title) = 0;
};

}  // namespace host
