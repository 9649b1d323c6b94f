/*
 * Converts the decoder's packed RGBA pixels into shareable QImages and, where it can, copies only
 * the rectangles that differ. Each change is added to the pending list of both slots, so it has to
 * be noted before the pixels are asked for. picture() then chooses a slot, and bringUpToDate()
 * copies what that slot still lacks and empties its list alone, while the other slot keeps its own
 * backlog. catchUp() does the same copy ahead of time without changing the slot's age.
 */
#include "app/viewer/frame_images.h"

#include <climits>
#include <cstdint>
#include <cstring>

#include "app/viewer/pixel_order.h"

namespace viewer {

using connection::ErrorCode;
using connection::ViewerError;

void FrameImages::changed(std::span<const ChangedRect> rects) {
  for (Slot& slot : slots_) slot.pending.add(rects);
}

void FrameImages::changedEverything() {
  for (Slot& slot : slots_) slot.pending.addEverything();
}

namespace {

// The bytes are a width × height RGBA picture that a QImage can hold.
bool fits(const std::uint8_t* pixels, std::size_t length, std::uint64_t width,
          std::uint64_t height) {
  // The two upper bounds keep the product below 2^62, so the 64-bit multiplication cannot wrap
  // round and match a short buffer. A 1920 × 1080 picture needs exactly 8294400 bytes.
  return pixels != nullptr && width != 0 && height != 0 && width <= INT_MAX / 4 &&
         height <= INT_MAX && width * height * 4 == length;
}

}  // namespace

FrameImages::Slot* FrameImages::freeSlot(int width, int height) {
  const auto cost = [](const Slot& slot) {
    // A slot due a whole copy gets the highest cost, so it loses to one with a known area but is
    // still taken when it is the only one free.
    return slot.pending.everything() ? UINT64_MAX : slot.pending.area();
  };
  Slot* best = nullptr;
  for (Slot& slot : slots_) {
    if (!slot.image.isDetached() || slot.image.width() != width || slot.image.height() != height) {
      continue;
    }
    if (best == nullptr || cost(slot) < cost(*best)) best = &slot;
  }
  return best;
}

FrameImages::Slot& FrameImages::pick(int width, int height) {
  if (Slot* best = freeSlot(width, height)) return *best;
  // Both held elsewhere (or not yet made, or of another size): a new image replaces the
  // older one; its holders keep theirs.
  Slot& older = slots_[0].written <= slots_[1].written ? slots_[0] : slots_[1];
  older.image = QImage(width, height, QImage::Format_RGB32);
  // The new image's pixels are uninitialised, so the rectangles noted for the old one would not be
  // enough.
  older.pending.addEverything();
  return older;
}

connection::Result<QImage> FrameImages::picture(const std::uint8_t* pixels, std::size_t length,
                                                std::uint64_t width, std::uint64_t height) {
  if (!fits(pixels, length, width, height))
    return ViewerError::format(ErrorCode::invalid_pixel_buffer);
  Slot& slot = pick(static_cast<int>(width), static_cast<int>(height));
  if (slot.image.isNull()) return ViewerError::format(ErrorCode::invalid_pixel_buffer);
  if (bringUpToDate(slot, pixels, length))
    ++stats_.wholeCopies;
  else
    ++stats_.partialCopies;
  slot.written = ++clock_;
  // The returned copy shares its pixels with the slot, which therefore counts as not detached
  // until the holders let go.
  return slot.image;
}

void FrameImages::catchUp(const std::uint8_t* pixels, std::size_t length, std::uint64_t width,
                          std::uint64_t height) {
  if (!fits(pixels, length, width, height)) return;
  Slot* slot = freeSlot(static_cast<int>(width), static_cast<int>(height));
  if (slot == nullptr || (!slot->pending.everything() && slot->pending.rects().empty())) return;
  bringUpToDate(*slot, pixels, length);
  ++stats_.catchUps;
}

bool FrameImages::bringUpToDate(Slot& slot, const std::uint8_t* pixels, std::size_t length) {
  const auto width = static_cast<std::size_t>(slot.image.width());
  const auto height = static_cast<std::size_t>(slot.image.height());
  const std::size_t row = width * 4;
  const auto stride = static_cast<std::size_t>(slot.image.bytesPerLine());
  std::uint8_t* bits = slot.image.bits();  // no copy: this is its only reference
  // Overlaps count twice: two 100 × 60 rectangles on a 100 × 100 picture give 12000 against 10000
  // pixels, and one full pass is then less work.
  bool whole = slot.pending.everything() || slot.pending.area() >= width * height;
  for (const ChangedRect& r : slot.pending.rects()) {
    // Rectangles noted for another picture size are never copied from this one.
    whole = whole || std::uint64_t{r.x} + r.width > width || std::uint64_t{r.y} + r.height > height;
  }
  if (whole) {
    if (stride == row) {
      rgbaToRgb32(pixels, bits, length / 4);
    } else {
      for (std::size_t y = 0; y < height; ++y)
        rgbaToRgb32(pixels + y * row, bits + y * stride, width);
    }
    stats_.bytesCopied += length;
  } else {
    for (const ChangedRect& r : slot.pending.rects()) {
      const std::size_t bytes = std::size_t{r.width} * 4;
      for (std::size_t y = r.y; y < std::size_t{r.y} + r.height; ++y) {
        rgbaToRgb32(pixels + y * row + std::size_t{r.x} * 4,
                    bits + y * stride + std::size_t{r.x} * 4, r.width);
      }
      stats_.bytesCopied += bytes * r.height;
    }
  }
  slot.pending.clear();
  return whole;
}

}  // namespace viewer
