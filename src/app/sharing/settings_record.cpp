#include "app/sharing/settings_record.h"

#include <limits>

namespace sharing {
namespace {

using Json = nlohmann::json;

bool exactlyTrue(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<int> intMember(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return std::nullopt;
    return static_cast<int>(v);
  }
  if (it->is_number_integer()) {
    const auto v = it->get<std::int64_t>();
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
      return std::nullopt;
    }
    return static_cast<int>(v);
  }
  return std::nullopt;
}

}  // namespace

ShareSettingsRecord ShareSettingsRecord::read(const Json& record) {
  ShareSettingsRecord r;
  if (!record.is_object()) return r;
  r.port = intMember(record, "port");
  r.autoPort = exactlyTrue(record, "autoPort");
  r.fixed = exactlyTrue(record, "fixed");
  if (const auto it = record.find("startup"); it != record.end() && !it->is_null()) {
    r.startupListed = true;
  }
  if (const auto it = record.find("startup"); it != record.end() && it->is_object()) {
    StartupShare s;
    if (const auto ip = it->find("ip"); ip != it->end() && ip->is_string()) {
      s.ip = ip->get<std::string>();
    }
    s.control = exactlyTrue(*it, "control");
    s.relay = exactlyTrue(*it, "relay");
    s.copyOut = exactlyTrue(*it, "copyOut");
    s.lockControl = exactlyTrue(*it, "lockControl");
    r.startup = std::move(s);
  }
  if (const auto it = record.find("ips"); it != record.end() && it->is_array()) {
    for (const Json& ip : *it) {
      if (ip.is_string()) r.ips.push_back(ip.get<std::string>());
    }
  }
  if (const auto it = record.find("error"); it != record.end() && !it->is_null()) r.failed = true;
  return r;
}

}  // namespace sharing
