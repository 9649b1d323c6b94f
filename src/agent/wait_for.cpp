// Agent::wait_options and Agent::wait_for: waiting, without acting, for exactly one enabled
// control with a given name (and optionally role and region), optionally stable for a while.
#include <optional>
#include <string>

#include "agent/agent.h"
#include "agent/deadline.h"
#include "agent/region/region.h"
#include "agent/reply_fields.h"
#include "agent/text_rules.h"
#include "json/equal.h"

namespace agent {

namespace {

constexpr std::uint64_t kMaxStableMs = 1000;
constexpr std::size_t kMaxQueryBytes = 1024;

// A name or role of a query: a string of at most 1024 bytes, not blank.
bool query_text(const nlohmann::json* v) {
  if (!v || !v->is_string()) return false;
  const std::string& s = v->get_ref<const std::string&>();
  return s.size() <= kMaxQueryBytes && !blank(s);
}

// The control's "id": a string of at most 1024 bytes, not blank.
bool usable_id(const nlohmann::json& control) { return query_text(member(control, "id")); }

struct Candidate {
  Clock::TimePoint since;
  nlohmann::json window;
  nlohmann::json controls;
};

}  // namespace

std::variant<WaitOptions, std::string_view> Agent::wait_options(const nlohmann::json& expect) {
  WaitOptions options;
  options.timeout_ms = kDefaultWaitMs;
  if (const nlohmann::json* t = member(expect, "timeout_ms")) {
    const auto ms = unsigned_value(t);
    if (!ms || *ms < 1 || *ms > kMaxWaitMs) return std::string_view("invalid_timeout");
    options.timeout_ms = *ms;
  }
  if (const nlohmann::json* s = member(expect, "stable_ms")) {
    const auto ms = unsigned_value(s);
    if (!ms || *ms > kMaxStableMs || *ms >= options.timeout_ms) {
      return std::string_view("invalid_stability");
    }
    options.stable_ms = *ms;
  }
  if (!query_text(member(expect, "name"))) return std::string_view("invalid_query");
  if (member(expect, "role") && !query_text(member(expect, "role"))) {
    return std::string_view("invalid_query");
  }
  if (!expect.is_object()) return std::string_view("invalid_query");
  for (const auto& [key, value] : expect.items()) {
    if (key != "name" && key != "role" && key != "region" && key != "stable_ms" &&
        key != "timeout_ms") {
      return std::string_view("invalid_query");
    }
  }
  return options;
}

net::Result<nlohmann::json> Agent::wait_for(const nlohmann::json& expect) {
  frame_id_.reset();
  const auto checked = wait_options(expect);
  if (const auto* code = std::get_if<std::string_view>(&checked)) return refusal(*code);
  const WaitOptions options = std::get<WaitOptions>(checked);

  const nlohmann::json& name = *member(expect, "name");
  const nlohmann::json* role = member(expect, "role");
  const nlohmann::json* region_value = member(expect, "region");
  const bool region_test = region_value != nullptr;
  const auto stable = std::chrono::milliseconds(options.stable_ms);

  const Deadline deadline(*clock_, options.timeout_ms);
  const RetryCut cut(*this, deadline.end());
  std::uint32_t polls = 0;
  std::uint64_t bytes = 0;
  std::optional<Candidate> candidate;
  auto timed_out = [&] {
    return nlohmann::json{
        {"bytes", bytes}, {"error", "wait_timeout"}, {"ok", false}, {"polls", polls}};
  };

  while (true) {
    if (deadline.reached()) return timed_out();
    auto observed = observe();
    if (!observed) {
      if (cut.cut()) return timed_out();
      return observed.error();
    }
    Observation observation = observed.take();
    const nlohmann::json& stat_bytes = member_or_null(observation.stats, "bytes");
    bytes += unsigned_value(&stat_bytes).value_or(0);
    frame_id_.reset();
    ++polls;
    if (deadline.passed()) return timed_out();

    const auto region = region::Region::parse(region_value, decoder_->width(), decoder_->height());
    if (!region) return refusal("invalid_region");

    const nlohmann::json& window = *observation.frame.window;
    const nlohmann::json& controls = *observation.frame.controls;
    const nlohmann::json* found = nullptr;
    if (controls.is_array()) {
      for (const nlohmann::json& control : controls) {
        const bool match = json::same(member_or_null(control, "name"), name) &&
                           is_true(member(control, "enabled")) && usable_id(control) &&
                           (!region_test || region::Region::contains(*region, control, window)) &&
                           (!role || json::same(member_or_null(control, "role"), *role));
        if (!match) continue;
        if (found) {
          return nlohmann::json{{"error", "ambiguous_control"}, {"ok", false}, {"polls", polls}};
        }
        found = &control;
      }
    }

    bool success = false;
    if (!found) {
      candidate.reset();
    } else if (options.stable_ms == 0) {
      success = true;
    } else {
      const bool unchanged = candidate && observation.frame.kind == "same" &&
                             json::same(window, candidate->window) &&
                             json::same(controls, candidate->controls);
      if (!unchanged) candidate = Candidate{clock_->now(), window, controls};
      success = clock_->now() - candidate->since >= stable;
    }
    if (success) {
      frame_id_ = observation.frame_id;
      return nlohmann::json{{"bytes", bytes},
                            {"control", *found},
                            {"frame", observation.frame_id},
                            {"ms", deadline.elapsed_ms()},
                            {"ok", true},
                            {"polls", polls},
                            {"xid", window_xid(window)}};
    }
    deadline.pause();
  }
}

}  // namespace agent
