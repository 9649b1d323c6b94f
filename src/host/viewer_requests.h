// The rules a viewer's requests must keep, as the sharing side checks them: the
// frame request line (keys in their fixed order, each only under its condition), the
// input-lane request, the password login and the loopback HTTP body. Each check returns
// what is wrong in a few words, never the request's own bytes (they carry tokens and
// passwords), or an empty text when the request keeps every rule. Pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace host::requests {

inline constexpr std::size_t kMaxEntries = 8;

// What the host knows about a frame connection when a request arrives on it.
struct FrameContext {
  bool secure = false;     // TLS, direct or through the relay
  bool has_frame = false;  // a frame was sent on this connection
  std::uint64_t last_seq = 0;
  std::uint32_t width = 0, height = 0;  // size of that frame
  bool control = false;                 // it granted control
  bool sound = false;                   // it accepted the "sound" key ("soundModes" and "desktop")
  bool follow = false;  // it allowed copy following ("copyOut", "control", "desktop")
};

struct FrameRequest {
  std::optional<std::uint64_t> base;
  nlohmann::ordered_json input;  // the entries, null when absent
  bool follow = false;           // the viewer asks for text copied on this PC
  bool sound = false;            // the viewer plays sound ("sound":"delta")
  std::string token;
};

struct LaneRequest {
  std::uint64_t base = 0;
  nlohmann::ordered_json input;
  std::string token;
};

// `line` is without its line feed.
std::string check_frame(std::string_view line, const FrameContext& context, FrameRequest& out);
// `width` and `height` bound the pointer positions; 0 leaves them unchecked.
std::string check_lane(std::string_view line, std::uint32_t width, std::uint32_t height,
                       LaneRequest& out);
std::string check_login(std::string_view line, std::string& password);
std::string check_http_body(std::string_view body, std::optional<std::uint64_t>& base);

// Input entries: 1 to 8 objects of the known kinds, keys in their order; "clipRead",
// "clipWrite" and "resolution" only alone, and never on the lane.
std::string check_entries(const nlohmann::ordered_json& entries, bool lane, std::uint32_t width,
                          std::uint32_t height);

}  // namespace host::requests
