// DisplayModes: the remote display modes that a host sharing its whole desktop reports
// in each frame's metadata ("displayModes"): the mode in use, the one the remote system
// had before any change, the screen's pixel size and the list of modes it offers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace viewer {

// A display mode in pixels, each side 1 to 8192.
struct DisplayMode {
  int width = 0;
  int height = 0;
  friend bool operator==(const DisplayMode&, const DisplayMode&) = default;
};

// "1920 × 1080".
std::string dimensions(DisplayMode mode);

class DisplayModes {
 public:
  static constexpr int kMaxSide = 8192;
  static constexpr std::size_t kMaxModes = 64;

  // The metadata's "displayModes" value, or none when it breaks a rule (then no menu).
  static std::optional<DisplayModes> parse(const nlohmann::json& value);

  DisplayMode current() const { return current_; }
  DisplayMode original() const { return original_; }
  DisplayMode pixels() const { return pixels_; }
  // Distinct modes, widest first, equal widths tallest first; holds current().
  const std::vector<DisplayMode>& modes() const { return modes_; }

  // The mode nearest to a screen of `width` × `height`: least squared relative error of
  // both sides; on a tie the earlier, larger mode.
  DisplayMode closest(double width, double height) const;

 private:
  DisplayMode current_;
  DisplayMode original_;
  DisplayMode pixels_;
  std::vector<DisplayMode> modes_;
};

}  // namespace viewer
