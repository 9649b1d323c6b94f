// The remote mouse cursor. RemoteCursorCache reads the frame metadata's "cursor" value
// ([width, height, hotX, hotY, base64 pixels]) and keeps the last good cursor, so a frame
// without one keeps showing the previous shape. A RemoteCursor is immutable and shared;
// a new one is made for every cursor value, which the image area takes as a change of
// cursor. CursorSession shows one cursor through the two functions that the desktop
// program exports in this process (orvix_cursor_buffer, orvix_cursor_apply); without them
// nothing is drawn and the system cursor stays.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

namespace viewer {

class RemoteCursor {
 public:
  static constexpr int kMaxSide = 96;
  static constexpr std::size_t kMaxBytes = 96 * 96 * 4;

  // `rgba` holds width × height × 4 bytes as the host sent them, rows top to bottom.
  RemoteCursor(int width, int height, int hotX, int hotY, std::vector<std::uint8_t> rgba);

  int width() const { return width_; }
  int height() const { return height_; }
  int hotX() const { return hotX_; }
  int hotY() const { return hotY_; }
  const std::vector<std::uint8_t>& rgba() const { return rgba_; }

 private:
  int width_;
  int height_;
  int hotX_;
  int hotY_;
  std::vector<std::uint8_t> rgba_;
};

// Compared by identity.
using RemoteCursorPtr = std::shared_ptr<const RemoteCursor>;

// One per decoder binding.
class RemoteCursorCache {
 public:
  static constexpr std::size_t kMaxBase64 = 49152;

  // `value` is the metadata's "cursor" value (null when absent). Null keeps and returns
  // the cached cursor; any other value replaces it with its cursor, or with none when the
  // value is malformed.
  RemoteCursorPtr update(const nlohmann::json& value);
  void clear() { cursor_.reset(); }
  const RemoteCursorPtr& cursor() const { return cursor_; }

 private:
  RemoteCursorPtr cursor_;
};

// The desktop program's cursor functions, as found in the running executable.
struct CursorExports {
  using Apply = void (*)(std::int32_t width, std::int32_t height, std::int32_t hotX,
                         std::int32_t hotY);
  using Buffer = std::uint8_t* (*)();

  Apply apply = nullptr;    // shows the buffer's pixels as the cursor; zeros clear it
  Buffer buffer = nullptr;  // the program's buffer of at least 96 × 96 × 4 bytes

  bool available() const { return apply != nullptr && buffer != nullptr; }
  // Looked up once, on first use.
  static const CursorExports& process();
};

// Shows one cursor while the pointer is over the remote image: activate() when it starts
// being shown, dispose() when it stops. The exports must outlive the session.
class CursorSession {
 public:
  explicit CursorSession(RemoteCursorPtr cursor,
                         const CursorExports& exports = CursorExports::process());

  // The running executable exports both cursor functions.
  static bool native() { return CursorExports::process().available(); }

  // Copies the pixels into the program's buffer and applies them with the hot spot.
  void activate();
  // Tells the program to stop showing the remote cursor.
  void dispose();

  const RemoteCursorPtr& cursor() const { return cursor_; }

 private:
  RemoteCursorPtr cursor_;
  const CursorExports* exports_;
};

}  // namespace viewer
