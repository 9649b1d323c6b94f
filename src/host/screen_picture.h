// The picture of a shared area as its source last captured it: the X server's pixels as
// they came (4 bytes a pixel) to compare the next capture with, the RGB picture frames
// are made of, and which tiles changed in each of the last versions. A capture hands in
// only the rectangles that may have changed; rows equal to the kept ones cost a compare,
// only rows that differ are copied and converted. A viewer's copy of the picture is then
// brought up to date by copying only the tiles changed since its version, and it learns
// which tiles those were, so its frame writer compares nothing else.
//
// Pure: no X; owns its buffers. One thread at a time (the source's).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "host/frame_source.h"
#include "host/tile_damage.h"

namespace host {

class ScreenPicture {
 public:
  // Starts again at width × height: the next update must cover the whole picture.
  void reset(std::uint32_t width, std::uint32_t height);
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }

  // Takes the captured pixels of `rect` (inside the picture; `bgrx` its rows, packed).
  void update(const TileRect& rect, const std::uint8_t* bgrx);
  // Ends one capture: a new version when any pixel changed since the last one.
  void commit();
  // The version of the picture as now committed (0 before the first commit).
  std::uint64_t version() const { return version_; }

  // Brings out.rgb to the committed picture and sets out's width, height, version, since
  // (out's version before) and, when out held one of the last versions of this picture,
  // changeKnown and changedTiles (the tiles copied); otherwise the whole picture is copied.
  void copyTo(Captured& out) const;

 private:
  static constexpr std::size_t kKeptVersions = 32;

  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::vector<std::uint8_t> bgrx_;
  std::vector<std::uint8_t> rgb_;
  std::vector<std::uint8_t> pending_;  // tiles changed since the last commit
  bool pendingAny_ = false;
  std::uint64_t version_ = 0;
  std::uint64_t first_ = 0;  // the oldest version kept; each later one has its tiles
                             // in changes_ (the one after first_ first)
  std::deque<std::vector<std::uint8_t>> changes_;  // of versions first_ + 1 … version_
};

}  // namespace host
