// What a test finds on a grabbed screen of the viewer: where the shared picture is drawn
// (the box of its flat colours), the viewer's top bar above it and the bar's items (runs
// of ink split by empty columns), the control button among them, and whether a box of the
// screen changed between two grabs.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include "shell/x_session.h"

namespace shelltest {

// A box on the root window, [left, right) × [top, bottom).
struct ScreenBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const ScreenBox&) const = default;
};

// Where pixels of the four colours are inside `within`: the picture as it is drawn.
inline std::optional<ScreenBox> pictureBox(const Shot& shot, const ScreenBox& within,
                                           const std::array<Colour, 4>& colours) {
  std::optional<ScreenBox> box;
  for (int y = std::max(within.top, 0); y < std::min(within.bottom, shot.height); ++y) {
    for (int x = std::max(within.left, 0); x < std::min(within.right, shot.width); ++x) {
      const Colour px = shot.at(x, y);
      if (std::none_of(colours.begin(), colours.end(),
                       [&px](const Colour& c) { return near(px, c); })) {
        continue;
      }
      if (!box) box = ScreenBox{x, y, x + 1, y + 1};
      box->left = std::min(box->left, x);
      box->top = std::min(box->top, y);
      box->right = std::max(box->right, x + 1);
      box->bottom = std::max(box->bottom, y + 1);
    }
  }
  return box;
}

inline bool inkAt(const Shot& shot, int x, int y, const Colour& background) {
  return !near(shot.at(x, y), background, 40);
}

// Of the bands of rows between `from` and `to` (either way) that hold ink, split by at
// least four blank rows, the first one met from `from`.
inline std::optional<ScreenBox> inkBand(const Shot& shot, const ScreenBox& window, int from, int to,
                                        const Colour& background) {
  std::optional<ScreenBox> band;
  int blank = 0;
  const int step = from <= to ? 1 : -1;
  for (int y = from; y != to; y += step) {
    bool any = false;
    for (int x = window.left; x < window.right && !any; ++x) any = inkAt(shot, x, y, background);
    if (!any) {
      if (band && ++blank >= 4) break;
      continue;
    }
    blank = 0;
    if (!band) band = ScreenBox{window.left, y, window.right, y + 1};
    band->top = std::min(band->top, y);
    band->bottom = std::max(band->bottom, y + 1);
  }
  return band;
}

// The viewer's top bar: the band of ink nearest above the picture.
inline std::optional<ScreenBox> topBarAbove(const Shot& shot, const ScreenBox& window,
                                            const ScreenBox& picture, const Colour& background) {
  return inkBand(shot, window, picture.top - 1, window.top - 1, background);
}

// The viewer's footer: the band of ink nearest below the picture.
inline std::optional<ScreenBox> footerBelow(const Shot& shot, const ScreenBox& window,
                                            const ScreenBox& picture, const Colour& background) {
  return inkBand(shot, window, picture.bottom, window.bottom, background);
}

// Runs of columns in `band` that hold ink, split where at least `gap` columns hold none:
// a bar's items.
inline std::vector<ScreenBox> inkRuns(const Shot& shot, const ScreenBox& band,
                                      const Colour& background, int gap) {
  std::vector<ScreenBox> runs;
  int blank = gap;
  for (int x = band.left; x < band.right; ++x) {
    bool any = false;
    for (int y = band.top; y < band.bottom && !any; ++y) any = inkAt(shot, x, y, background);
    if (!any) {
      ++blank;
      continue;
    }
    if (blank >= gap || runs.empty()) {
      runs.push_back(ScreenBox{x, band.top, x + 1, band.bottom});
    } else {
      runs.back().right = x + 1;
    }
    blank = 0;
  }
  return runs;
}

// The top bar's control button: the first item after the widest empty stretch of the bar
// (the title's room, which ends where the controls begin).
inline std::optional<ScreenBox> controlButtonIn(const std::vector<ScreenBox>& runs) {
  std::optional<ScreenBox> found;
  int widest = 0;
  for (std::size_t i = 1; i < runs.size(); ++i) {
    const int space = runs[i].left - runs[i - 1].right;
    if (space > widest) {
      widest = space;
      found = runs[i];
    }
  }
  return found;
}

inline bool changedWithin(const Shot& before, const Shot& now, const ScreenBox& box) {
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      if (!near(before.at(x, y), now.at(x, y))) return true;
    }
  }
  return false;
}

}  // namespace shelltest
