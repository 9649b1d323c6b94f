// Where an accepted frame changed the decoder library's picture, read back from the frame
// message itself: the library reports no damage, but its input buffer still holds the
// message after a decode, and a "patch" message names every rectangle it paints.
//
// FrameDamageReader reads a "patch" message: under BLAKE3 its LZ4 blocks [x, y, w, h, lz4]
// and its copy rectangle [sx, sy, dx, dy, w, h] (the destination), under SHA-256 its PNG
// blocks [x, y, png] with the PNG's size from its header chunk (only the first 32 Base64
// characters are decoded). It answers "unknown" for anything else or anything unexpected,
// and the caller then treats the whole picture as changed: a wrong answer would show a
// wrong picture, an unknown one only costs a whole copy.
//
// PendingChanges collects the rectangles changed since one copy of the picture was last
// brought up to date, falling back to "everything" when a frame changed everything or the
// list grows past use.
//
// Pure logic, no I/O; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace json {
class Reader;
}

namespace viewer {

// A rectangle of the picture in pixels; it lies inside the picture it was read for.
struct ChangedRect {
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ChangedRect&, const ChangedRect&) = default;
};

class FrameDamageReader {
 public:
  FrameDamageReader();
  ~FrameDamageReader();
  FrameDamageReader(const FrameDamageReader&) = delete;
  FrameDamageReader& operator=(const FrameDamageReader&) = delete;

  // The rectangles that the accepted "patch" frame `message` painted into a picture of
  // width × height, into `out` (in message order, the copy rectangle last); false when
  // the message is not such a patch or anything about it is unexpected. `out` is
  // unspecified then. The message must be one whose decode the library accepted.
  bool read(std::string_view message, std::uint32_t width, std::uint32_t height,
            std::vector<ChangedRect>& out);

 private:
  std::unique_ptr<json::Reader> reader_;  // parse buffers reused from frame to frame
};

class PendingChanges {
 public:
  // Past this many rectangles a whole copy is cheaper to track than the list.
  static constexpr std::size_t kMaxRects = 128;

  void add(std::span<const ChangedRect> rects);
  void addEverything();
  // Nothing pending: the copy is up to date.
  void clear();

  // Starts as everything: a copy that was never written knows nothing.
  bool everything() const { return everything_; }
  std::span<const ChangedRect> rects() const { return rects_; }
  // Pixels of the pending rectangles, overlaps counted twice.
  std::uint64_t area() const { return area_; }

 private:
  std::vector<ChangedRect> rects_;
  std::uint64_t area_ = 0;
  bool everything_ = true;
};

}  // namespace viewer
