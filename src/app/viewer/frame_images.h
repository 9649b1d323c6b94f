// FrameImages: the pictures that the viewer hands to its screen, kept up to date from the
// decoder library's picture by copying only what changed. The images are opaque
// QImage::Format_RGB32, the format window surfaces hold, so that painting them copies
// pixels without converting them; the copy out of the library puts the bytes in that order.
//
// Two images are used in turn. Every change of the library's picture is noted for both
// (changed, changedEverything); picture() picks an image that nobody else holds
// (QImage::isDetached()), brings it up to date with the changes noted for it since it was
// last written, and hands out a shared copy of it. An image that someone else still holds
// (the screen, the client's reference for "same" frames) is never written, so a handed-out
// image never changes under its holder; when both are held, a new image takes the place of
// the older one with a whole copy. A whole copy is also made after a change of everything
// (a full frame, a reset, a change that could not be read) and after a size change.
//
// Holders keep the pixels only through the QImage, never through its bits' address alone.
// Owns its two images; handed-out images are shared with their holders. UI thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include <QImage>

#include "app/net/viewer_error.h"
#include "app/viewer/frame_damage.h"

namespace viewer {

class FrameImages {
 public:
  // What the copies cost so far (benchmarks and tests).
  struct Stats {
    std::uint64_t wholeCopies = 0;    // by picture()
    std::uint64_t partialCopies = 0;  // by picture()
    std::uint64_t catchUps = 0;       // catchUp() calls that copied
    std::uint64_t bytesCopied = 0;    // by both
  };

  // The library's picture changed in `rects` / everywhere.
  void changed(std::span<const ChangedRect> rects);
  void changedEverything();

  // An image equal to the width × height RGBA picture at `pixels` (`length` bytes, rows
  // packed), which must hold every change noted so far; "invalid_pixel_buffer" when the
  // bytes are missing or of another size.
  connection::Result<QImage> picture(const std::uint8_t* pixels, std::size_t length,
                                     std::uint64_t width, std::uint64_t height);

  // Brings the image that the next picture() of this size would write up to date with the
  // changes noted for it, from the picture at `pixels` (as for picture()), without handing
  // it out: called while the next frame is still on its way, it leaves picture() only that
  // frame's own changes to copy. Does nothing when no image of this size is free or the
  // bytes do not fit.
  void catchUp(const std::uint8_t* pixels, std::size_t length, std::uint64_t width,
               std::uint64_t height);

  const Stats& stats() const { return stats_; }

 private:
  struct Slot {
    QImage image;
    PendingChanges pending;
    std::uint64_t written = 0;  // when it was last handed out (0: never)
  };

  // The free image of this size with the least to copy, or null.
  Slot* freeSlot(int width, int height);
  Slot& pick(int width, int height);
  // Copies the slot's pending changes (or everything) from `pixels` and clears them; true
  // for a whole copy.
  bool bringUpToDate(Slot& slot, const std::uint8_t* pixels, std::size_t length);

  std::array<Slot, 2> slots_;
  std::uint64_t clock_ = 0;
  Stats stats_;
};

}  // namespace viewer
