/*
 * Validates cursor images, scales them to a DPI by nearest-neighbour sampling, and remembers one
 * image so that a repeat can be recognised. Pixels are four bytes each, in rows without padding.
 * The cache compares the unscaled source together with its hot spot and DPI, and it takes part in
 * neither the validation nor the scaling, so callers have to combine the steps themselves.
 */
#include "shell/cursor_scaler.h"

#include <cmath>
#include <cstring>

namespace shell {

CursorRequest classifyCursorRequest(std::int32_t width, std::int32_t height, std::int32_t hotX,
                                    std::int32_t hotY) {
  // Only 0 × 0 means clear; a single zero side, such as 0 × 16, falls through to ignore.
  if (width == 0 && height == 0) return CursorRequest::clear;
  if (width < 1 || width > kMaxCursorSide || height < 1 || height > kMaxCursorSide) {
    return CursorRequest::ignore;
  }
  if (hotX < 0 || hotY < 0 || hotX >= width || hotY >= height) return CursorRequest::ignore;
  return CursorRequest::build;
}

// Rounds to nearest with halves away from zero: 5 × 3 / 2 gives (15 + 1) / 2 = 8, and -5 gives -8.
// Working on magnitudes in 64 bits keeps the product from overflowing and the rounding symmetric.
std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
  if (denominator == 0) return 0;
  const std::int64_t product = std::int64_t{value} * numerator;
  const bool negative = (product < 0) != (denominator < 0);
  const std::int64_t magnitude = product < 0 ? -product : product;
  const std::int64_t divisor = denominator < 0 ? -std::int64_t{denominator} : denominator;
  const std::int64_t rounded = (magnitude + divisor / 2) / divisor;
  return static_cast<std::int32_t>(negative ? -rounded : rounded);
}

std::int32_t dpiForRatio(double ratio) {
  // Written as a negated comparison so that NaN is caught as well as zero and negatives.
  if (!(ratio > 0) || !std::isfinite(ratio)) return kBaseDpi;
  return static_cast<std::int32_t>(std::lround(ratio * kBaseDpi));
}

namespace {

std::size_t byteCount(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
}

}  // namespace

bool CursorCache::matches(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                          std::int32_t hotX, std::int32_t hotY, std::int32_t dpi) const {
  // The size comparison has to come first: it limits memcmp to the bytes last remembered.
  return dpi == dpi_ && width == width_ && height == height_ && hotX == hotX_ && hotY == hotY_ &&
         std::memcmp(source, pixels_.data(), byteCount(width, height)) == 0;
}

void CursorCache::remember(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                           std::int32_t hotX, std::int32_t hotY, std::int32_t dpi) {
  dpi_ = dpi;
  width_ = width;
  height_ = height;
  hotX_ = hotX;
  hotY_ = hotY;
  // The pixel buffer is not resized here, so the image must fit it. Copying is skipped when the
  // source is that buffer itself, because memcpy forbids overlap.
  if (source != pixels_.data()) std::memcpy(pixels_.data(), source, byteCount(width, height));
}

ScaledCursor scaleCursor(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                         std::int32_t hotX, std::int32_t hotY, std::int32_t dpi) {
  ScaledCursor out;
  out.width = mulDiv(width, dpi, kBaseDpi);
  if (out.width <= 0) out.width = 1;
  out.height = mulDiv(height, dpi, kBaseDpi);
  if (out.height <= 0) out.height = 1;
  out.pixels.resize(byteCount(out.width, out.height));
  const auto srcStride = static_cast<std::size_t>(width) * 4;
  std::uint8_t* target = out.pixels.data();
  for (std::int32_t y = 0; y < out.height; ++y) {
    // Rounding down keeps the index inside the source: scaling 32 rows to 48, the last row 47
    // reads 47 × 32 / 48 = 31.
    const std::int64_t sy = std::int64_t{y} * height / out.height;
    const std::uint8_t* row = source + static_cast<std::size_t>(sy) * srcStride;
    for (std::int32_t x = 0; x < out.width; ++x) {
      const std::int64_t sx = std::int64_t{x} * width / out.width;
      std::memcpy(target, row + static_cast<std::size_t>(sx) * 4, 4);
      target += 4;
    }
  }
  out.hotX = mulDiv(hotX, out.width, width);
  // Rounding can land one past the edge: shrinking 32 to 16, hot spot 31 gives 15.5, rounded to 16
  // and clamped to 15.
  if (out.hotX >= out.width) out.hotX = out.width - 1;
  out.hotY = mulDiv(hotY, out.height, height);
  if (out.hotY >= out.height) out.hotY = out.height - 1;
  return out;
}

}  // namespace shell
