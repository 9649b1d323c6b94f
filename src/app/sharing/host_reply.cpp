#include "app/sharing/host_reply.h"

#include <cstring>
#include <string_view>

#include <simdjson.h>

#include "json/reader.h"

namespace sharing {

HostResult<nlohmann::json> parseReplyObject(const char* text) {
  const std::string_view bytes(text, std::strlen(text));
  if (!simdjson::validate_utf8(bytes)) return HostFailure::format("not_utf8");
  auto value = json::read_value(bytes);
  if (!value) return HostFailure::format("not_json");
  if (!value->is_object()) return HostFailure::format("not_object");
  return std::move(*value);
}

namespace {

HostResult<nlohmann::json> judge(HostResult<nlohmann::json> read) {
  if (!read) return read;
  const nlohmann::json& object = read.value();
  const auto ok = object.find("ok");
  if (ok != object.end() && ok->is_boolean() && ok->get<bool>()) return read;
  const auto error = object.find("error");
  if (error == object.end() || error->is_null()) return HostFailure::host(HostCode::host_error);
  if (!error->is_string()) return HostFailure::format("error_not_text");
  return HostFailure::refused(error->get<std::string>());
}

}  // namespace

HostResult<nlohmann::json> result(HostEntries& entries, char* reply) {
  if (reply == nullptr) return HostFailure::host(HostCode::host_error);
  auto judged = judge(parseReplyObject(reply));
  entries.freeReply(reply);
  return judged;
}

HostStatus need(HostEntries& entries, std::string_view name) {
  std::string missing;
  if (!entries.available(name, &missing)) return HostFailure::load(missing);
  return {};
}

}  // namespace sharing
