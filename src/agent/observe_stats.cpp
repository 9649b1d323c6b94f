/*
 * Builds the statistics object in two stages: reply_stats fills the keys measured on the reply,
 * then add_frame_stats adds those of the decoded frame to the same object. observe_stats runs both
 * for a caller that holds reply and frame at once.
 */
#include "agent/observe_stats.h"

#include "agent/compact_size.h"

namespace agent {
namespace {

// Anything that is not an array counts as 0, so a reply without a control delta reports no
// removals and no upserts.
std::size_t array_size(json::Node node) {
  const auto array = node.as_array();
  return array ? array->size() : 0;
}

nlohmann::json copy_or_null(json::Node node) {
  // The size is measured before the copy, so an oversized value is never built as a second tree.
  // Exactly 65,536 bytes is still copied; 65,537 gives null.
  if (!node.present() || compact_size(node.element()) > kMaxCopiedStatBytes) return nullptr;
  return json::to_value(node.element());
}

}  // namespace

nlohmann::json observe_stats(json::Node reply, const decoder::Frame& frame,
                             const nlohmann::json& control_base, std::size_t reply_bytes,
                             std::size_t request_bytes, Clock::Duration elapsed) {
  nlohmann::json stats = reply_stats(reply, control_base, reply_bytes, request_bytes, elapsed);
  add_frame_stats(stats, frame);
  return stats;
}

void add_frame_stats(nlohmann::json& stats, const decoder::Frame& frame) {
  stats["kind"] = frame.kind;
  stats["seq"] = frame.seq;
}

nlohmann::json reply_stats(json::Node reply, const nlohmann::json& control_base,
                           std::size_t reply_bytes, std::size_t request_bytes,
                           Clock::Duration elapsed) {
  const json::Node delta = reply["control_delta"];
  const json::Node controls = reply["controls"];
  const json::Node video = reply["video"];
  std::size_t control_bytes = 0;
  // When a reply has both, only the delta is counted; with neither, the size stays 0.
  if (delta.present()) {
    control_bytes = compact_size(delta.element());
  } else if (controls.present()) {
    control_bytes = compact_size(controls.element());
  }

  nlohmann::json stats = nlohmann::json::object();
  stats["bytes"] = reply_bytes;
  stats["control_base"] = control_base;
  stats["control_bytes"] = control_bytes;
  stats["control_delta"] = delta.present();
  stats["control_removals"] = array_size(delta["removals"]);
  stats["control_upserts"] = array_size(delta["upserts"]);
  stats["damage"] = copy_or_null(reply["damage"]);
  stats["lossless"] = true;
  stats["metadata"] = controls.present() || delta.present();
  stats["ms"] = milliseconds(elapsed);
  stats["reads"] = copy_or_null(reply["reads"]);
  stats["request"] = request_bytes;
  // An absent video part counts as 4 bytes, whereas absent controls count as 0.
  stats["video_bytes"] = video.present() ? compact_size(video.element()) : std::size_t{4};
  return stats;
}

}  // namespace agent
