// The share settings that the host library keeps for LAN shares, as its request entry
// vl_settings answers "read" and "save": the port and whether a busy one is replaced, the
// fixed password's presence, the automatic share at start and the addresses offered for it.
// The application keeps its last copy of the record in this typed reading (the share state
// holds one; the settings dialog opens on one). No I/O.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace sharing {

// The port the application assumes when a record names none.
inline constexpr int kDefaultSharePort = 21118;

// The automatic share of the primary monitor at start ("startup" of a record). A flag is
// set only when the record holds exactly true.
struct StartupShare {
  std::optional<std::string> ip;  // the LAN address to share on; none when not a text
  bool control = false;           // allow remote control
  bool relay = false;             // turn on the ID relay
  bool copyOut = false;           // kept only while control stays on
  bool lockControl = false;       // kept only while control stays on

  bool operator==(const StartupShare&) const = default;
};

struct ShareSettingsRecord {
  std::optional<int> port;              // none when absent or not an integer in int's range
  bool autoPort = false;                // exactly true in the record
  bool fixed = false;                   // exactly true in the record: a fixed password is set
  std::optional<StartupShare> startup;  // none when absent, null or not an object
  // "startup" is there and not null, even when it is no object: the root screen then
  // says that the automatic share is set, though it cannot start.
  bool startupListed = false;
  std::vector<std::string> ips;  // the texts of "ips", in order
  bool failed = false;           // an "error" that is not null: the fallback of a failed read

  // Reads any JSON value; what does not fit the record's shape reads as absent.
  static ShareSettingsRecord read(const nlohmann::json& record);

  bool operator==(const ShareSettingsRecord&) const = default;
};

}  // namespace sharing
