// Agent::wait_change: waiting until enough pixels of a region differ from the picture the
// agent held when the call began.
#include <vector>

#include "agent/agent.h"
#include "agent/deadline.h"
#include "agent/region/region.h"
#include "agent/reply_fields.h"
#include "agent/window_identity.h"

namespace agent {

namespace {

// An optional unsigned argument within [low, high], or nothing when it breaks the rule.
std::optional<std::uint64_t> bounded(const nlohmann::json& args, const char* key,
                                     std::uint64_t fallback, std::uint64_t low,
                                     std::uint64_t high) {
  const nlohmann::json* v = member(args, key);
  if (!v) return fallback;
  const auto n = unsigned_value(v);
  if (!n || *n < low || *n > high) return std::nullopt;
  return n;
}

}  // namespace

net::Result<nlohmann::json> Agent::wait_change(const nlohmann::json& args) {
  frame_id_.reset();
  if (decoder_->seq() == 0) return refusal("observe_first");
  const auto region =
      region::Region::parse(member(args, "region"), decoder_->width(), decoder_->height());
  if (!region) return refusal("invalid_region");
  const auto timeout = bounded(args, "timeout_ms", kDefaultWaitMs, 1, kMaxWaitMs);
  const auto min_pixels = bounded(args, "min_pixels", 1, 1, region->w * region->h);
  if (!timeout || !min_pixels || !args.is_object()) return refusal("invalid_query");
  for (const auto& [key, value] : args.items()) {
    if (key != "region" && key != "timeout_ms" && key != "min_pixels") {
      return refusal("invalid_query");
    }
  }

  const std::vector<std::uint8_t> base_image = decoder_->canvas();
  const std::uint64_t base = decoder_->seq();
  const WindowIdentity before = WindowIdentity::of(*decoder_);

  const Deadline deadline(*clock_, *timeout);
  const RetryCut cut(*this, deadline.end());
  std::uint64_t polls = 0;
  auto timed_out = [&] {
    return nlohmann::json{{"error", "wait_timeout"}, {"ok", false}, {"polls", polls}};
  };
  while (true) {
    if (deadline.reached()) return timed_out();
    auto observed = observe();
    if (!observed) {
      if (cut.cut()) return timed_out();
      return observed.error();
    }
    frame_id_.reset();
    if (!before.shown_by(*decoder_)) return refusal("window_changed");
    const region::ChangeCount changed =
        region::Region::changes(*region, base_image, decoder_->canvas(), before.width);
    ++polls;
    if (deadline.passed()) return timed_out();
    if (changed.count >= *min_pixels) {
      const region::Region& r = *changed.rect;
      return nlohmann::json{{"base", base},
                            {"changed_pixels", changed.count},
                            {"changed_rect", {r.x, r.y, r.w, r.h}},
                            {"ms", deadline.elapsed_ms()},
                            {"ok", true},
                            {"polls", polls},
                            {"seq", decoder_->seq()}};
    }
    deadline.pause();
  }
}

}  // namespace agent
