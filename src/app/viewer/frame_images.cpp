#include "app/viewer/frame_images.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace viewer {

using connection::ErrorCode;
using connection::ViewerError;

void FrameImages::changed(std::span<const ChangedRect> rects) {
  for (Slot& slot : slots_) slot.pending.add(rects);
}

void FrameImages::changedEverything() {
  for (Slot& slot : slots_) slot.pending.addEverything();
}

FrameImages::Slot& FrameImages::pick(int width, int height) {
  const auto cost = [](const Slot& slot) {
    return slot.pending.everything() ? UINT64_MAX : slot.pending.area();
  };
  Slot* best = nullptr;
  for (Slot& slot : slots_) {
    if (!slot.image.isDetached() || slot.image.width() != width || slot.image.height() != height) {
      continue;
    }
    if (best == nullptr || cost(slot) < cost(*best)) best = &slot;
  }
  if (best != nullptr) return *best;
  // Both held elsewhere (or not yet made, or of another size): a new image replaces the
  // older one; its holders keep theirs.
  Slot& older = slots_[0].written <= slots_[1].written ? slots_[0] : slots_[1];
  older.image = QImage(width, height, QImage::Format_RGBA8888);
  older.pending.addEverything();
  return older;
}

connection::Result<QImage> FrameImages::picture(const std::uint8_t* pixels, std::size_t length,
                                                std::uint64_t width, std::uint64_t height) {
  if (pixels == nullptr || width == 0 || height == 0 || width > INT_MAX / 4 || height > INT_MAX ||
      width * height * 4 != length) {
    return ViewerError::format(ErrorCode::invalid_pixel_buffer);
  }
  const int w = static_cast<int>(width);
  const int h = static_cast<int>(height);
  Slot& slot = pick(w, h);
  if (slot.image.isNull()) return ViewerError::format(ErrorCode::invalid_pixel_buffer);

  const std::size_t row = width * 4;
  const auto stride = static_cast<std::size_t>(slot.image.bytesPerLine());
  std::uint8_t* bits = slot.image.bits();  // no copy: this is its only reference
  bool whole = slot.pending.everything() || slot.pending.area() >= width * height;
  for (const ChangedRect& r : slot.pending.rects()) {
    // Rectangles noted for another picture size are never copied from this one.
    whole = whole || std::uint64_t{r.x} + r.width > width || std::uint64_t{r.y} + r.height > height;
  }
  if (whole) {
    if (stride == row) {
      std::memcpy(bits, pixels, length);
    } else {
      for (std::size_t y = 0; y < height; ++y)
        std::memcpy(bits + y * stride, pixels + y * row, row);
    }
    ++stats_.wholeCopies;
    stats_.bytesCopied += length;
  } else {
    for (const ChangedRect& r : slot.pending.rects()) {
      const std::size_t bytes = std::size_t{r.width} * 4;
      for (std::size_t y = r.y; y < std::size_t{r.y} + r.height; ++y) {
        std::memcpy(bits + y * stride + std::size_t{r.x} * 4,
                    pixels + y * row + std::size_t{r.x} * 4, bytes);
      }
      stats_.bytesCopied += bytes * r.height;
    }
    ++stats_.partialCopies;
  }
  slot.pending.clear();
  slot.written = ++clock_;
  return slot.image;
}

}  // namespace viewer
