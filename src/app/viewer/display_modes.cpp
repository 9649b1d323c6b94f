#include "app/viewer/display_modes.h"

#include <algorithm>

namespace viewer {
namespace {

std::optional<int> side(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    if (n >= 1 && n <= DisplayModes::kMaxSide) return static_cast<int>(n);
    return std::nullopt;
  }
  if (v.is_number_integer()) {
    const auto n = v.get<std::int64_t>();
    if (n >= 1 && n <= DisplayModes::kMaxSide) return static_cast<int>(n);
  }
  return std::nullopt;
}

std::optional<DisplayMode> pair(const nlohmann::json& v) {
  if (!v.is_array() || v.size() != 2) return std::nullopt;
  const std::optional<int> w = side(v[0]);
  const std::optional<int> h = side(v[1]);
  if (!w || !h) return std::nullopt;
  return DisplayMode{*w, *h};
}

std::optional<DisplayMode> member(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return std::nullopt;
  return pair(*it);
}

bool widerFirst(const DisplayMode& a, const DisplayMode& b) {
  return a.width != b.width ? a.width > b.width : a.height > b.height;
}

}  // namespace

std::string dimensions(DisplayMode mode) {
  return std::to_string(mode.width) + " × " + std::to_string(mode.height);
}

std::optional<DisplayModes> DisplayModes::parse(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  const std::optional<DisplayMode> current = member(value, "current");
  const std::optional<DisplayMode> original = member(value, "original");
  const auto list = value.find("modes");
  if (!current || !original || list == value.end() || !list->is_array() || list->size() > kMaxModes)
    return std::nullopt;

  DisplayModes out;
  out.current_ = *current;
  out.original_ = *original;
  out.modes_.push_back(*current);
  for (const nlohmann::json& item : *list) {
    const std::optional<DisplayMode> mode = pair(item);
    if (!mode) return std::nullopt;
    out.modes_.push_back(*mode);
  }
  std::sort(out.modes_.begin(), out.modes_.end(), widerFirst);
  out.modes_.erase(std::unique(out.modes_.begin(), out.modes_.end()), out.modes_.end());
  out.pixels_ = member(value, "pixels").value_or(*current);
  return out;
}

DisplayMode DisplayModes::closest(double width, double height) const {
  DisplayMode best = current_;
  double bestCost = 0;
  bool first = true;
  for (const DisplayMode& m : modes_) {
    const double dw = m.width / width - 1;
    const double dh = m.height / height - 1;
    const double cost = dw * dw + dh * dh;
    if (first || cost < bestCost) {
      best = m;
      bestCost = cost;
      first = false;
    }
  }
  return best;
}

}  // namespace viewer
