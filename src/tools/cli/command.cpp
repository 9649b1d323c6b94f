#include "tools/cli/command.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base64/base64.h"

namespace cli {

namespace {

using Json = nlohmann::json;

Json refusal(std::string_view code) {
  Json reply = Json::object();
  reply["error"] = code;
  reply["ok"] = false;
  return reply;
}

const std::string* text_of(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const Json::string_t*>();
}

bool is_true(const Json& object, std::string_view key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

net::Result<Json> observe(agent::Agent& agent, const Json& request) {
  if (request.contains("controls_only")) {
    if (!is_true(request, "controls_only") || is_true(request, "image")) {
      agent.release();
      return refusal("invalid_arguments");
    }
    return agent.observe_controls();
  }
  net::Result<agent::Observation> observation = agent.observe();
  if (!observation) return observation.error();
  Json reply = observation.value().metadata();
  if (is_true(request, "image")) {
    net::Result<std::vector<std::uint8_t>> png = observation.value().png();
    if (!png) return png.error();
    reply["png_base64"] = base64::encode(png.value());
  }
  return reply;
}

net::Result<Json> act(agent::Agent& agent, const std::string& op, const Json& request) {
  const std::string* frame = text_of(request, "frame");
  const std::string* id = text_of(request, "id");
  if (frame == nullptr || id == nullptr) return refusal("missing_frame_or_id");
  const std::string* value = text_of(request, "value");
  return agent.act(*frame, *id, op, value ? std::optional<std::string_view>(*value) : std::nullopt);
}

net::Result<Json> select_window(agent::Agent& agent, const Json& request) {
  if (request.size() != 2) return refusal("invalid_command");
  const auto xid = request.find("xid");
  if (xid == request.end() || !xid->is_number_unsigned() ||
      xid->get<std::uint64_t>() >= (std::uint64_t{1} << 32)) {
    return refusal("invalid_xid");
  }
  return agent.select_window(static_cast<std::uint32_t>(xid->get<std::uint64_t>()));
}

// act_and_wait's arguments: "action" becomes "op" and "id" becomes "control_id" (each
// null when absent); every other key passes as it is.
Json act_and_wait_args(Json request) {
  Json args = std::move(request);
  Json action = nullptr;
  Json id = nullptr;
  if (const auto it = args.find("action"); it != args.end()) {
    action = std::move(*it);
    args.erase(it);
  }
  if (const auto it = args.find("id"); it != args.end()) {
    id = std::move(*it);
    args.erase(it);
  }
  args["op"] = std::move(action);
  args["control_id"] = std::move(id);
  return args;
}

// The ops served by the agent's waits and searches, which read the request's own keys;
// nothing when `op` is not one of them.
std::optional<net::Result<Json>> wait_or_search(agent::Agent& agent, const std::string& op,
                                                Json& request) {
  if (op == "act_and_wait") {
    if (request.contains("control_id")) return net::Result<Json>(refusal("invalid_arguments"));
    return net::Result<Json>(agent.act_and_wait(act_and_wait_args(std::move(request))));
  }
  if (op != "wait_for" && op != "wait_change" && op != "locate") return std::nullopt;
  request.erase("op");
  if (op == "wait_for") return agent.wait_for(request);
  if (op == "wait_change") return agent.wait_change(request);
  return agent.locate(request);
}

net::Result<Json> serve(agent::Agent& agent, Json& request) {
  if (request.is_object() && request.contains("target")) {
    agent.release();
    return refusal("unexpected_target");
  }
  const std::string* op_text = request.is_object() ? text_of(request, "op") : nullptr;
  if (op_text == nullptr) return refusal("invalid_command");
  const std::string op = *op_text;

  if (op == "observe") return observe(agent, request);
  if (op == "release") return agent.release();
  if (op == "invoke" || op == "set_text") return act(agent, op, request);
  if (op == "list_windows") {
    if (request.size() != 1) return refusal("invalid_command");
    return agent.list_windows();
  }
  if (op == "focus_window") {
    if (request.size() != 1) return refusal("invalid_command");
    return agent.focus_window();
  }
  if (op == "select_window") return select_window(agent, request);
  if (std::optional<net::Result<Json>> served = wait_or_search(agent, op, request)) {
    return std::move(*served);
  }
  return refusal("invalid_command");
}

}  // namespace

net::Result<Json> command(agent::Agent& agent, Json request) try {
  return serve(agent, request);
} catch (const Json::exception&) {
  // The checks above rule this out; reported as a failure, never thrown on.
  return net::IoError::other("internal JSON error");
}

}  // namespace cli
