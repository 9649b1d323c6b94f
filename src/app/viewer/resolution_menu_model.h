// The state behind the viewer's resolution menu: which items it lists, in which order,
// with which labels, notes, enabled and selected states, and what choosing one calls.
// It offers a cap on the transmitted resolution (this viewer only) and the remote
// system's display modes (everyone at the remote PC). The menu widget renders items()
// each time it opens and hands the chosen item to choose().
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/viewer/display_modes.h"

namespace viewer {

struct MenuItem {
  enum class Kind { heading, choice, divider };
  struct Restore {
    friend bool operator==(const Restore&, const Restore&) = default;
  };
  // A cap (0 automatic, 720, 1080, 1440, 2160), a remote mode, or the original mode back.
  using Value = std::variant<std::monostate, int, DisplayMode, Restore>;

  Kind kind = Kind::choice;
  std::string label;
  std::string note;  // shown at the right; empty for none
  bool enabled = false;
  bool selected = false;  // shows a check mark
  Value value;

  bool choosable() const { return kind == Kind::choice && enabled && !selected; }
};

class ResolutionMenuModel {
 public:
  struct Size {
    double width = 0;
    double height = 0;
    bool empty() const { return !(width > 0) || !(height > 0); }
  };

  // `imageWidth` × `imageHeight`: the image on screen; `control`: control is on in
  // desktop scope; `quality`: the cap chosen. `onQuality` gets a cap, `onMode` a mode or
  // none for "restore".
  ResolutionMenuModel(DisplayModes modes, int imageWidth, int imageHeight, bool control,
                      int quality, std::function<void(int)> onQuality,
                      std::function<void(std::optional<DisplayMode>)> onMode);

  // The items in order. `screenPixels` is the pixel size of the display that shows the
  // viewer, `windowSize` the window's logical size, used when the former is empty.
  std::vector<MenuItem> items(Size screenPixels, Size windowSize) const;

  // Runs the item's callback; false (and nothing called) when it cannot be chosen.
  bool choose(const MenuItem& item) const;

 private:
  DisplayModes modes_;
  int imageWidth_;
  int imageHeight_;
  bool control_;
  int quality_;
  std::function<void(int)> onQuality_;
  std::function<void(std::optional<DisplayMode>)> onMode_;
};

}  // namespace viewer
