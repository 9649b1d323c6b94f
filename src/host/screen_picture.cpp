#include "host/screen_picture.h"

#include <algorithm>
#include <cstring>

#include "host/bgrx_pixels.h"

namespace host {

void ScreenPicture::reset(std::uint32_t width, std::uint32_t height) {
  width_ = width;
  height_ = height;
  bgrx_.assign(std::size_t{width} * height * 4, 0);
  rgb_.assign(std::size_t{width} * height * 3, 0);
  pending_.assign(tileCount(width, height), 1);
  pendingAny_ = true;
  // No viewer's copy can be brought up from before: the history starts again.
  changes_.clear();
  first_ = version_ + 1;
}

void ScreenPicture::update(const TileRect& rect, const std::uint8_t* bgrx) {
  if (rect.width == 0 || rect.height == 0 || rect.x + rect.width > width_ ||
      rect.y + rect.height > height_) {
    return;
  }
  const std::size_t columns = tileColumns(width_);
  const std::size_t inStride = std::size_t{rect.width} * 4;
  const std::uint32_t right = rect.x + rect.width;
  for (std::uint32_t y = rect.y; y < rect.y + rect.height; ++y) {
    const std::uint8_t* in = bgrx + (y - rect.y) * inStride;
    const std::size_t row = std::size_t{y} * width_;
    std::uint8_t* tiles = pending_.data() + std::size_t{y / kTileSize} * columns;
    // Tile by tile along the row, so each change marks its own tiles; a run of changed
    // tiles is copied and converted at once.
    std::uint32_t run = right;  // where the present run of changed tiles began, or none
    for (std::uint32_t x0 = rect.x; x0 < right;) {
      const std::uint32_t x1 = std::min(right, (x0 / kTileSize + 1) * kTileSize);
      const bool changed =
          std::memcmp(bgrx_.data() + (row + x0) * 4, in + std::size_t{x0 - rect.x} * 4,
                      std::size_t{x1 - x0} * 4) != 0;
      if (changed) {
        tiles[x0 / kTileSize] = 1;
        if (run == right) run = x0;
      }
      if (run != right && (!changed || x1 == right)) {
        const std::uint32_t end = changed ? x1 : x0;
        const std::uint8_t* from = in + std::size_t{run - rect.x} * 4;
        std::memcpy(bgrx_.data() + (row + run) * 4, from, std::size_t{end - run} * 4);
        bgrxToRgb(from, end - run, rgb_.data() + (row + run) * 3);
        pendingAny_ = true;
        run = right;
      }
      x0 = x1;
    }
  }
}

void ScreenPicture::commit() {
  if (!pendingAny_) return;
  ++version_;
  // The first version after a reset is where the history starts; it has no tiles.
  if (version_ > first_) changes_.push_back(pending_);
  if (changes_.size() > kKeptVersions) {
    changes_.pop_front();
    ++first_;
  }
  std::fill(pending_.begin(), pending_.end(), 0);
  pendingAny_ = false;
}

void ScreenPicture::copyTo(Captured& out) const {
  out.since = out.version;
  const bool follows = out.width == width_ && out.height == height_ &&
                       out.rgb.size() == rgb_.size() && out.version >= first_ &&
                       out.version <= version_ && version_ != 0;
  out.width = width_;
  out.height = height_;
  out.version = version_;
  if (!follows) {
    out.rgb.assign(rgb_.begin(), rgb_.end());
    out.changeKnown = false;
    return;
  }
  out.changedTiles.assign(tileCount(width_, height_), 0);
  for (std::uint64_t v = out.since + 1; v <= version_; ++v) {
    const std::vector<std::uint8_t>& tiles = changes_[v - first_ - 1];
    for (std::size_t i = 0; i < tiles.size(); ++i) out.changedTiles[i] |= tiles[i];
  }
  out.changeKnown = true;
  if (std::all_of(out.changedTiles.begin(), out.changedTiles.end(),
                  [](std::uint8_t t) { return t != 0; })) {
    std::memcpy(out.rgb.data(), rgb_.data(), rgb_.size());
    return;
  }
  const std::size_t columns = tileColumns(width_);
  const std::size_t stride = std::size_t{width_} * 3;
  for (std::size_t i = 0; i < out.changedTiles.size(); ++i) {
    if (out.changedTiles[i] == 0) continue;
    const std::uint32_t x = static_cast<std::uint32_t>(i % columns) * kTileSize;
    const std::uint32_t y = static_cast<std::uint32_t>(i / columns) * kTileSize;
    const std::size_t bytes = std::size_t{std::min(kTileSize, width_ - x)} * 3;
    for (std::uint32_t row = y; row < std::min(y + kTileSize, height_); ++row) {
      const std::size_t at = row * stride + std::size_t{x} * 3;
      std::memcpy(out.rgb.data() + at, rgb_.data() + at, bytes);
    }
  }
}

}  // namespace host
