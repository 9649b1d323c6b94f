/*
 * Turns an agent's chosen control into input entries and replays them. actionTarget picks the
 * control out of a list; carryOut then checks permission, op, text and position before it sends
 * anything, builds the complete list of entries and replays them in order. Nothing is kept between
 * calls, and a refusal comes back as an AiRefusal that code() turns into text.
 */
#include "host/ai_actions.h"

#include <algorithm>

namespace host {

std::string_view code(AiRefusal r) {
  switch (r) {
    case AiRefusal::read_only:
      return "read_only";
    case AiRefusal::invalid_action:
      return "invalid_action";
    case AiRefusal::invalid_text:
      return "invalid_text";
    case AiRefusal::action_failed:
      return "action_failed";
  }
  return "action_failed";
}

namespace {

using Json = nlohmann::json;

// Input text entries hold at most this many bytes.
constexpr std::size_t kTextEntryBytes = 32;

// The control's centre inside the area, relative to the area's origin.
bool centre(const Json& control, const ShareArea& area, std::uint64_t& x, std::uint64_t& y) {
  const auto rect = control.find("rect");
  if (rect == control.end() || !rect->is_array() || rect->size() != 4) return false;
  for (const Json& v : *rect) {
    if (!v.is_number_integer()) return false;
  }
  const auto left = (*rect)[0].get<std::int64_t>();
  const auto top = (*rect)[1].get<std::int64_t>();
  const auto width = (*rect)[2].get<std::int64_t>();
  const auto height = (*rect)[3].get<std::int64_t>();
  if (width <= 0 || height <= 0) return false;
  // Screen coordinates become area coordinates: for rect [110, 220, 40, 21] in an area at (100,
  // 200), cx is 110 + 20 - 100 = 30 and cy is 220 + 10 - 200 = 30. The right and bottom edges are
  // exclusive, so cx equal to the width is refused.
  const std::int64_t cx = left + width / 2 - area.x;
  const std::int64_t cy = top + height / 2 - area.y;
  if (cx < 0 || cy < 0 || cx >= std::int64_t{area.width} || cy >= std::int64_t{area.height}) {
    return false;
  }
  x = static_cast<std::uint64_t>(cx);
  y = static_cast<std::uint64_t>(cy);
  return true;
}

// `text` in pieces of at most kTextEntryBytes, cut between characters.
std::vector<std::string> pieces(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    // A cut that would fall on a continuation byte moves back to that character's first byte: 31
    // ASCII letters and a two-byte character give a first piece of 31 bytes. This needs valid
    // UTF-8, which carryOut checks beforehand; the step back is then at most 3 bytes, so the loop
    // advances.
    std::size_t end = std::min(text.size(), at + kTextEntryBytes);
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

}  // namespace

const Json* actionTarget(const Json& controls, std::string_view id, std::string_view op) {
  if (!controls.is_array() || id.empty()) return nullptr;
  for (const Json& c : controls) {
    if (!c.is_object()) continue;
    const auto cid = c.find("id");
    const auto enabled = c.find("enabled");
    const auto actions = c.find("actions");
    if (cid == c.end() || !cid->is_string() || cid->get_ref<const std::string&>() != id) continue;
    // A missing or non-boolean flag counts as disabled, and the search goes on to later controls
    // with the same id.
    if (enabled == c.end() || *enabled != true) continue;
    if (actions == c.end() || !actions->is_array()) continue;
    if (std::find(actions->begin(), actions->end(), Json(op)) != actions->end()) return &c;
  }
  return nullptr;
}

result::Result<void, AiRefusal> carryOut(const Json& control, AiOp op, const std::string& text,
                                         const ShareArea& area, bool act, InputSink& sink) {
  if (!act) return AiRefusal::read_only;
  if (op != AiOp::invoke && op != AiOp::set_text) return AiRefusal::invalid_action;
  if (op == AiOp::set_text && !aiTextAllowed(text)) return AiRefusal::invalid_text;
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  if (!centre(control, area, x, y)) return AiRefusal::invalid_action;
  std::vector<Json> entries = {
      {{"button", "left"}, {"count", 1}, {"kind", "click"}, {"x", x}, {"y", y}}};
  if (op == AiOp::set_text) {
    entries.push_back({{"key", "a"}, {"kind", "shortcut"}});
    for (std::string& piece : pieces(text)) {
      entries.push_back({{"kind", "text"}, {"text", std::move(piece)}});
    }
  }
  for (const Json& entry : entries) {
    // Stops at the first entry that fails; entries already replayed stay in effect.
    if (!replay(entry, area, true, sink)) return AiRefusal::action_failed;
  }
  return {};
}

}  // namespace host
