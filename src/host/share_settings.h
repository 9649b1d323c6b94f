// The share settings this PC keeps for its LAN shares: the port and whether a busy one is
// replaced by a free one, the automatic share at start, and the fixed password, kept as a
// salted hash (password_hash.h) in the file "share-settings.json" of the library's data
// folder (private_file.h). The password itself is never stored and never answered.
//
// answerSettingsRequest serves the request entry vl_settings: a strict UTF-8 JSON object
// with "op" "read" or "save", answered with the record
//   {"autoPort":bool,"fixed":bool,"ips":[texts],"ok":true,"port":int,"startup":obj|null}
// or {"error":code,"ok":false}. A save holds "port" (1024 to 65535) and "autoPort", and
// optionally "startup" (an object, or null to drop it) and "password" (a text, or null to
// delete it); an absent member keeps what is stored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "result/result.h"

namespace host {

enum class SettingsError : std::uint8_t {
  invalid_request,   // not a JSON object of a known op with members of the right kinds
  invalid_port,      // a port outside 1024 to 65535
  invalid_password,  // 12 to 128 characters, no control character, no space at either end
  invalid_startup,   // an automatic share that is not {"ip","control","relay",...}
  share_settings,    // the settings file cannot be read or written
};

std::string_view code(SettingsError e);

inline constexpr std::uint16_t kDefaultSharePort = 21118;

struct ShareSettings {
  std::uint16_t port = kDefaultSharePort;
  bool autoPort = true;
  std::optional<nlohmann::json> startup;    // a checked automatic share
  std::optional<std::string> passwordHash;  // set when a fixed password is
};

// The stored record of `folder` (defaults when there is none or no folder is given).
result::Result<ShareSettings, SettingsError> loadShareSettings(
    const std::optional<std::string>& folder);

// The reply text to one vl_settings request. `ips` are the addresses offered for the
// automatic share. Saves are serialised within the process.
std::string answerSettingsRequest(std::string_view request,
                                  const std::optional<std::string>& folder,
                                  const std::vector<std::string>& ips);

// Keeps `port` as the preferred port of `folder`'s record (a LAN share that took a free
// port in automatic mode); false when it cannot be written.
bool rememberSharePort(const std::optional<std::string>& folder, std::uint16_t port);

// Whether `password` may be a fixed password.
bool acceptablePassword(std::string_view password);

}  // namespace host
