// Agent::act_and_wait: one action, then a wait that verifies its effect. The result says
// apart whether the host acknowledged the action and whether the effect was verified.
#include <optional>
#include <string>

#include "agent/agent.h"
#include "agent/reply_fields.h"
#include "json/equal.h"

namespace agent {

namespace {

// Serves both for calls turned down before anything is sent and for actions answered without a
// true "ok"; in either case nothing was acknowledged.
nlohmann::json refused(std::string_view code) {
  return {{"acknowledged", false}, {"error", code}, {"ok", false}, {"verified", false}};
}

// An enabled control with the expected name (and role) is already shown.
bool already_present(const nlohmann::json& controls, const nlohmann::json& expect) {
  if (!controls.is_array()) return false;
  const nlohmann::json& name = member_or_null(expect, "name");
  const nlohmann::json* role = member(expect, "role");
  for (const nlohmann::json& control : controls) {
    const nlohmann::json* enabled = member(control, "enabled");
    // "enabled" must be a real boolean true; the role is compared only if the caller gave one.
    if (enabled && enabled->is_boolean() && enabled->get<bool>() &&
        json::same(member_or_null(control, "name"), name) &&
        (!role || json::same(member_or_null(control, "role"), *role))) {
      return true;
    }
  }
  return false;
}

}  // namespace

nlohmann::json Agent::act_and_wait(const nlohmann::json& args) {
  const nlohmann::json* frame = member(args, "frame");
  const nlohmann::json* control_id = member(args, "control_id");
  const nlohmann::json* op = member(args, "op");
  if (!frame || !frame->is_string() || !control_id || !control_id->is_string() || !op ||
      !op->is_string()) {
    return refused("invalid_action");
  }
  const std::string& frame_text = frame->get_ref<const std::string&>();
  // act checks the frame again and uses it up. Testing it here lets the refusals below leave the
  // held frame usable.
  if (!frame_id_ || *frame_id_ != frame_text) return refused("expired_frame");
  const nlohmann::json* value = member(args, "value");
  if (value && !value->is_null() && !value->is_string()) return refused("invalid_arguments");
  for (const auto& [key, v] : args.items()) {
    if (key != "op" && key != "frame" && key != "value" && key != "expect" && key != "control_id") {
      return refused("invalid_arguments");
    }
  }
  const nlohmann::json& expect = member_or_null(args, "expect");
  if (member(expect, "region")) return refused("invalid_arguments");
  if (const auto checked = wait_options(expect);
      std::holds_alternative<std::string_view>(checked)) {
    return refused(std::get<std::string_view>(checked));
  }
  // If the expected control were already there, the wait would succeed at once and prove nothing
  // about the action.
  if (already_present(decoder_->controls(), expect)) return refused("already_present");

  // Taken before the action, as the reference for the window in which the wait later finds the
  // effect.
  const nlohmann::json before = window_xid(decoder_->window());

  std::optional<std::string_view> text;
  if (value && value->is_string()) text = value->get_ref<const std::string&>();
  auto acted = act(frame_text, control_id->get_ref<const std::string&>(),
                   op->get_ref<const std::string&>(), text);
  // Without a reply nobody knows whether the action took place, so "acknowledged" is null, not
  // false. The held state is dropped because the screen may have changed.
  if (!acted) {
    invalidate();
    return {{"acknowledged", nullptr},
            {"error", "unknown_outcome"},
            {"ok", false},
            {"outcome_unknown", true},
            {"verified", false}};
  }
  const nlohmann::json& reply = acted.value();
  const nlohmann::json* ok = member(reply, "ok");
  // act's own refusals, such as "invalid_action" or "invalid_text", also arrive here as values
  // with "ok" false, and their code is passed on.
  if (!ok || !ok->is_boolean() || !ok->get<bool>()) {
    const nlohmann::json* error = member(reply, "error");
    return refused(error && error->is_string() ? error->get_ref<const std::string&>()
                                               : std::string("action_failed"));
  }

  nlohmann::json result;
  auto waited = wait_for(expect);
  if (!waited) {
    invalidate();
    result = {{"error", "verification_unavailable"}, {"ok", false}};
  } else {
    result = waited.take();
    const nlohmann::json* found_ok = member(result, "ok");
    // A matching control in another window does not count: the success is replaced by
    // "window_changed" and the state is dropped.
    if (found_ok && found_ok->is_boolean() && found_ok->get<bool>() &&
        !json::same(member_or_null(result, "xid"), before)) {
      invalidate();
      result = {{"error", "window_changed"}, {"ok", false}};
    }
  }
  // Written last, since the branches above replace the whole result. From here on the action
  // counts as acknowledged even if the wait failed, and "verified" repeats the final "ok".
  result["acknowledged"] = true;
  result["verified"] = member_or_null(result, "ok");
  return result;
}

}  // namespace agent
