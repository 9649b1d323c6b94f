// The requests of an AI session as the sharing side reads them: one JSON object a line,
// with the session token and an "op". Pure: no I/O, no state. The AI share's server and the
// synthetic AI host of the tests read their requests through it.
//
//  - "live" asks for the next frame ("base": the seq of the frame the agent holds, or
//    null) or, with "controls_only": true, for the window and its controls alone;
//  - "invoke" and "set_text" act on a control ("id") of the frame ("frame") the agent
//    observed last; set_text carries the text ("value").
// Any other op is read as `other` (the server refuses it as outside the session's scope).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace host {

// A request line's limit, line feed included: what an invited agent may send.
inline constexpr std::size_t kMaxAiRequestBytes = 4096;
// The longest text set_text may write, in characters.
inline constexpr std::size_t kMaxAiTextChars = 256;

enum class AiOp : std::uint8_t { live, controls, invoke, set_text, other };

struct AiRequest {
  AiOp op = AiOp::other;
  std::string token;                         // empty when absent or not a text
  std::optional<std::uint64_t> base;         // live: none asks for a full frame
  std::optional<std::uint64_t> controlBase;  // live: the seq of the control list held
  std::string frame;                         // invoke, set_text
  std::string id;                            // invoke, set_text
  std::optional<std::string> value;          // set_text's text; none when null or absent
  bool valueGiven = false;                   // "value" is present and not null
};

// Reads one request (without its line feed). Fails with "invalid_request" when the line
// is not a JSON object with a text "op", or when an action's "frame", "id" or "value" has
// the wrong type.
std::variant<AiRequest, std::string_view> readAiRequest(std::string_view line);

// A text set_text may write: valid UTF-8, 1 to 256 characters, none below U+0020 and none
// from U+007F to U+009F.
bool aiTextAllowed(std::string_view text);

}  // namespace host
