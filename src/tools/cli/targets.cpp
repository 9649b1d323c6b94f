#include "tools/cli/targets.h"

#include <string_view>
#include <utility>
#include <vector>

#include "json/reader.h"
#include "tools/cli/command.h"

namespace cli {

namespace {

using Json = nlohmann::json;

constexpr std::string_view kInviteStdin = "--invite-stdin";

net::IoError invalid_list() { return net::IoError::other("invalid invitation list"); }

Json answer(std::string_view code) {
  Json reply = Json::object();
  reply["error"] = code;
  reply["ok"] = false;
  return reply;
}

bool valid_name(std::string_view name) {
  if (name.empty() || name.size() > kMaxTargetName) return false;
  for (const char c : name) {
    const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                         (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!allowed) return false;
  }
  return true;
}

const std::string* text_of(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return nullptr;
  return it->get_ptr<const Json::string_t*>();
}

// An action whose request may have reached the host before the connection failed.
bool may_have_acted(std::string_view op) {
  return op == "act_and_wait" || op == "set_text" || op == "invoke";
}

}  // namespace

net::Result<Targets> Targets::read(net::BufferedReader& input) try {
  std::string line;
  net::Result<std::size_t> got = input.read_line(line, kInvitationListLimit);
  if (!got) return got.error();
  if (line.empty() || line.back() != '\n') return invalid_list();

  const std::optional<Json> list = json::read_value(line);
  if (!list || !list->is_array() || list->size() < kMinTargets || list->size() > kMaxTargets) {
    return invalid_list();
  }
  Targets targets;
  std::vector<agent::SocketAddress> addresses;
  for (const Json& entry : *list) {
    const std::string* name = text_of(entry, "target");
    const std::string* invite = text_of(entry, "invite");
    if (name == nullptr || invite == nullptr) return invalid_list();
    const std::optional<agent::SocketAddress> address = agent::Agent::invitation_address(*invite);
    if (!address || entry.size() != 2 || !valid_name(*name)) return invalid_list();
    for (const agent::SocketAddress& seen : addresses) {
      if (seen == *address) return invalid_list();
    }
    if (targets.targets_.count(*name) != 0) return invalid_list();
    addresses.push_back(*address);
    targets.targets_.emplace(*name, Target{Target::Pending{*invite + "\n"}});
  }
  return targets;
} catch (const Json::exception&) {
  return invalid_list();
}

void Targets::release() {
  const std::optional<std::string> name = std::exchange(current_, std::nullopt);
  if (!name) return;
  const auto it = targets_.find(*name);
  if (it == targets_.end()) return;
  if (auto* connected = std::get_if<Target::Connected>(&it->second.state)) {
    connected->agent.release();
  }
}

const Target* Targets::find(const std::string& name) const {
  const auto it = targets_.find(name);
  return it == targets_.end() ? nullptr : &it->second;
}

Json Targets::dispatch(Json request) try {
  std::optional<std::string> name;
  if (request.is_object()) {
    const auto it = request.find("target");
    if (it != request.end()) {
      if (it->is_string()) name = it->get<std::string>();
      request.erase(it);
    }
  }
  if (!name || name != current_) {
    release();
    if (!name) return answer("missing_target");
  }
  const auto it = targets_.find(*name);
  if (it == targets_.end()) return answer("unknown_target");

  Json reply = serve(*name, it->second, request);
  const auto ok = reply.find("ok");
  if (ok == reply.end() || !ok->is_boolean() || !ok->get<bool>()) release();
  reply["target"] = *name;
  return reply;
} catch (const Json::exception&) {
  // Ruled out by the checks above; answered like a refusal rather than thrown on.
  release();
  return answer("invalid_command");
}

Json Targets::serve(const std::string& name, Target& target, Json& request) {
  const std::string* op_text = text_of(request, "op");
  const std::string op = op_text ? *op_text : std::string();
  const bool has_op = op_text != nullptr;

  if (has_op && op == "disconnect") {
    target.state = Target::Closed{};
    current_.reset();
    Json reply = Json::object();
    reply["disconnected"] = true;
    reply["ok"] = true;
    return reply;
  }
  if (has_op && op == "release") {
    release();
    Json reply = Json::object();
    reply["observe_required"] = true;
    reply["ok"] = true;
    return reply;
  }

  current_ = name;
  if (std::holds_alternative<Target::Closed>(target.state)) return answer("target_closed");
  if (auto* pending = std::get_if<Target::Pending>(&target.state)) {
    if (!has_op || (op != "observe" && op != "wait_for")) return answer("observe_first");
    net::MemorySource source(std::move(pending->invitation_line));
    net::BufferedReader reader(source);
    net::Result<agent::Agent> opened = agent::Agent::from_source(kInviteStdin, reader);
    if (!opened) {
      target.state = Target::Closed{};
      return answer("connection_failed");
    }
    target.state = Target::Connected{opened.take()};
  }
  auto& connected = std::get<Target::Connected>(target.state);
  const bool acting = has_op && may_have_acted(op);
  net::Result<Json> result = command(connected.agent, std::move(request));
  if (result) return result.take();

  target.state = Target::Closed{};
  Json reply = answer("target_closed");
  reply["outcome_unknown"] = acting;
  return reply;
}

}  // namespace cli
