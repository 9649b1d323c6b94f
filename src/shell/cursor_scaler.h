// The remote cursor's pixels as the program draws them: which apply requests are taken,
// the picture scaled to the view's DPI by nearest neighbour, and the cache of the last build
// that makes a repeated apply of the same cursor free. No Qt: CursorView turns a build into
// the view's QCursor.
//
// Pixels are 4 bytes each, rows top to bottom without padding, and are copied unchanged:
// the program reads them as blue, green, red, alpha. A build reads only the first
// width × height × 4 bytes of its source.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace shell {

inline constexpr int kMaxCursorSide = 96;
inline constexpr std::size_t kCursorBufferBytes = 96 * 96 * 4;
inline constexpr int kBaseDpi = 96;

// What orvix_cursor_apply is asked to do.
enum class CursorRequest : std::uint8_t {
  clear,   // width and height both 0 (the hot spot is ignored)
  build,   // a size of 1…96 each way with the hot spot inside
  ignore,  // anything else: the cursor shown stays
};

CursorRequest classifyCursorRequest(std::int32_t width, std::int32_t height, std::int32_t hotX,
                                    std::int32_t hotY);

// value × numerator / denominator rounded to the nearest integer, halves away from zero;
// 0 when denominator is 0.
std::int32_t mulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

// The view's DPI for a device pixel ratio (96 at 1.0); 96 for a ratio that is not positive.
std::int32_t dpiForRatio(double ratio);

// A cursor picture ready to show: its size in device pixels, hot spot and pixels.
struct ScaledCursor {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t hotX = 0;
  std::int32_t hotY = 0;
  std::vector<std::uint8_t> pixels;  // width × height × 4
};

// The unscaled cursor that a build was made from, and the DPI it was made for.
class CursorCache {
 public:
  // `source` holds at least width × height × 4 bytes of an accepted build request.
  bool matches(const std::uint8_t* source, std::int32_t width, std::int32_t height,
               std::int32_t hotX, std::int32_t hotY, std::int32_t dpi) const;
  void remember(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                std::int32_t hotX, std::int32_t hotY, std::int32_t dpi);

  std::int32_t dpi() const { return dpi_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t hotX() const { return hotX_; }
  std::int32_t hotY() const { return hotY_; }
  const std::uint8_t* pixels() const { return pixels_.data(); }

 private:
  std::int32_t dpi_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t hotX_ = 0;
  std::int32_t hotY_ = 0;
  std::array<std::uint8_t, kCursorBufferBytes> pixels_{};
};

// The cursor of an accepted build request scaled for `dpi`: each side × dpi / 96 (at least
// 1), each target pixel the source pixel at (x × width / scaledWidth, y × height /
// scaledHeight) rounded down, the hot spot scaled the same way and kept inside.
ScaledCursor scaleCursor(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                         std::int32_t hotX, std::int32_t hotY, std::int32_t dpi);

}  // namespace shell
