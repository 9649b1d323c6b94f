/*
 * Builds the resolution menu's rows from a snapshot of modes and settings taken at construction,
 * and turns a picked row back into a callback. items() lists the transmission caps, a divider and
 * then the remote modes, storing in each choice a typed value. choose() reads only that value, so
 * labels can change without affecting what a row does. Neither method changes the model, so check
 * marks and enabled states keep following the constructor's arguments after a choice.
 */
#include "app/viewer/resolution_menu_model.h"

#include <utility>

namespace viewer {
namespace {

MenuItem heading(std::string label) {
  MenuItem item;
  item.kind = MenuItem::Kind::heading;
  item.label = std::move(label);
  return item;
}

// Leaves `kind` at its default, choice; `value` decides which callback choose() runs.
MenuItem choice(std::string label, std::string note, bool enabled, bool selected,
                MenuItem::Value value) {
  MenuItem item;
  item.label = std::move(label);
  item.note = std::move(note);
  item.enabled = enabled;
  item.selected = selected;
  item.value = std::move(value);
  return item;
}

struct Cap {
  int value;
  const char* label;
  const char* note;
  int aboveWidth;   // enabled when the remote screen is wider than this
  int aboveHeight;  // or taller than this
};

// Each row's thresholds are the size of the cap before it, so a cap is offered once the remote
// screen exceeds the next smaller one. At 1920 × 1080, 1080p is enabled (1920 > 1280) but 1440p is
// not, since neither side is strictly larger. Keep the rows ascending and the thresholds in step
// when adding one.
constexpr Cap kCaps[] = {
    {720, "1280 × 720", "720p", 0, 0},
    {1080, "1920 × 1080", "1080p", 1280, 720},
    {1440, "2560 × 1440", "1440p", 1920, 1080},
    {2160, "3840 × 2160", "4K", 2560, 1440},
};

}  // namespace

ResolutionMenuModel::ResolutionMenuModel(DisplayModes modes, int imageWidth, int imageHeight,
                                         bool control, int quality,
                                         std::function<void(int)> onQuality,
                                         std::function<void(std::optional<DisplayMode>)> onMode)
    : modes_(std::move(modes)),
      imageWidth_(imageWidth),
      imageHeight_(imageHeight),
      control_(control),
      quality_(quality),
      onQuality_(std::move(onQuality)),
      onMode_(std::move(onMode)) {}

std::vector<MenuItem> ResolutionMenuModel::items(Size screenPixels, Size windowSize) const {
  std::vector<MenuItem> out;
  out.push_back(heading("传输分辨率上限  ·  当前 " + dimensions({imageWidth_, imageHeight_})));
  out.push_back(choice("自动", "仅影响本机", true, quality_ == 0, 0));
  const DisplayMode pixels = modes_.pixels();
  for (const Cap& cap : kCaps) {
    const bool enabled = pixels.width > cap.aboveWidth || pixels.height > cap.aboveHeight;
    out.push_back(choice(cap.label, cap.note, enabled, quality_ == cap.value, cap.value));
  }
  MenuItem divider;
  divider.kind = MenuItem::Kind::divider;
  out.push_back(divider);
  out.push_back(
      heading(std::string("远端系统分辨率  ·  ") + (control_ ? "影响所有人" : "请先启用控制")));

  const std::vector<DisplayMode>& modes = modes_.modes();
  const DisplayMode current = modes_.current();
  const DisplayMode original = modes_.original();
  if (modes.size() > 1) {
    // One side that is zero or less makes the screen size empty, and the window size then replaces
    // both sides.
    const Size local = screenPixels.empty() ? windowSize : screenPixels;
    const DisplayMode match = modes_.closest(local.width, local.height);
    out.push_back(
        choice("匹配本机屏幕", dimensions(match), control_ && !(match == current), false, match));
  }
  // Compared outside the size check above, so a lone mode that differs from the original still
  // gets a restore row.
  if (!(original == current))
    out.push_back(
        choice("恢复原分辨率", dimensions(original), control_, false, MenuItem::Restore{}));
  for (const DisplayMode& mode : modes) {
    std::string note;
    if (modes.size() == 1)
      note = "系统仅提供此模式";
    else if (mode == original)
      note = "原始";
    out.push_back(choice(dimensions(mode), std::move(note), control_, mode == current, mode));
  }
  return out;
}

bool ResolutionMenuModel::choose(const MenuItem& item) const {
  // Also stops the row already selected, so picking the current cap or mode again calls nothing.
  if (!item.choosable()) return false;
  if (const int* cap = std::get_if<int>(&item.value)) {
    if (onQuality_) onQuality_(*cap);
    return true;
  }
  if (const DisplayMode* mode = std::get_if<DisplayMode>(&item.value)) {
    if (onMode_) onMode_(*mode);
    return true;
  }
  // Restore has its own type because onMode_ receives it as an empty optional, not as a concrete
  // mode.
  if (std::holds_alternative<MenuItem::Restore>(item.value)) {
    if (onMode_) onMode_(std::nullopt);
    return true;
  }
  return false;
}

}  // namespace viewer
