// An AI agent's action on a control, carried out as a user would: "invoke" clicks the
// control's centre, "set_text" clicks it, selects all its text (Ctrl+A) and types the new
// text. The input goes through the share's InputSink (XTEST on this PC) with the same
// checks as a viewer's input: the share must let the AI act and every position must lie
// inside the shared window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/ai_requests.h"
#include "host/input_replay.h"
#include "result/result.h"

namespace host {

enum class AiRefusal : std::uint8_t {
  read_only,       // the share does not let the AI act
  invalid_action,  // no enabled control with that id offers the op, or its centre is outside
  invalid_text,    // a text set_text may not write
  action_failed,   // the input could not be carried out
};

std::string_view code(AiRefusal r);

// The first control of `controls` whose "id" is `id`, whose "enabled" is true and whose
// "actions" hold `op`; null when there is none.
const nlohmann::json* actionTarget(const nlohmann::json& controls, std::string_view id,
                                   std::string_view op);

// Carries out `op` (invoke or set_text, with `text` for set_text) on `control`, whose
// window was at `area` in the frame the agent acted on.
result::Result<void, AiRefusal> carryOut(const nlohmann::json& control, AiOp op,
                                         const std::string& text, const ShareArea& area, bool act,
                                         InputSink& sink);

}  // namespace host
