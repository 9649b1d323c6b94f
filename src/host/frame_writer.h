// The sending side of the frame protocol for one viewer: turns each captured picture into
// the frame message that viewer's decoder accepts — a "full" frame (one PNG of the whole
// picture), a "patch" (LZ4 blocks of the changed tiles) or a "same" — with the BLAKE3
// digest of the picture it describes.
//
// The writer remembers the picture of the last message it wrote and assumes the viewer
// holds it when the viewer's next request names that message's seq as its base; any other
// base (none after a refusal or a reset, a stale one) gets a full frame. A patch costs its
// damage: the tiles are compared (only the tiles the source marked, when it says what
// changed since the picture last written), only changed rectangles are compressed, copied
// into the kept picture and rehashed (the digest tree keeps the rest). Sequence numbers
// only grow.
//
// Owns its buffers; one thread at a time.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "digest/blake3_tree.h"
#include "host/tile_damage.h"
#include "png/strip_encoder.h"

namespace host {

inline constexpr std::uint32_t kMaxFrameWidth = 3840;
inline constexpr std::uint32_t kMaxFrameHeight = 2160;
inline constexpr std::size_t kMaxPatchRects = 32;

// A captured picture: width × height RGB pixels, rows packed, top row first.
//
// A source that knows what changed says so: `version` names this picture (0: no name),
// and when `changedTiles` is set, the picture named `since` differs from this one only in
// the tiles marked there (tile_damage's tiles, one byte each, non-zero: may have changed).
struct RgbPicture {
  std::span<const std::uint8_t> rgb;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t version = 0;
  std::uint64_t since = 0;
  const std::vector<std::uint8_t>* changedTiles = nullptr;
};

enum class FrameKind : std::uint8_t { full, patch, same };

// What a message says besides the picture. The window's size is the picture's own.
struct FrameSide {
  std::uint64_t xid = 0;
  std::string title;   // UTF-8
  std::int32_t x = 0;  // the window's place on the screen
  std::int32_t y = 0;
  std::string controls = "[]";  // the control list as JSON text
  std::string extra;  // further members as JSON text without braces ("cursor":...), or empty
};

class FrameWriter {
 public:
  FrameWriter();

  // Writes the message for `picture` into `out` (replacing it): {"ok":true,"video":{...},
  // "window":{...},"controls":...} and `side.extra`. `base` is the seq the viewer's
  // request names (none: it holds no picture); `full` forces a full frame.
  // Returns the kind written, or none (and `out` empty) when the picture has no pixels,
  // is larger than 3840 × 2160, or its buffer is not width × height × 3 bytes.
  std::optional<FrameKind> write(const RgbPicture& picture, std::optional<std::uint64_t> base,
                                 const FrameSide& side, std::string& out, bool full = false);

  // The seq of the last message written (0 before the first).
  std::uint64_t seq() const { return seq_; }
  // The rectangles of the last patch.
  const std::vector<TileRect>& damage() const { return damage_; }

 private:
  void writeFull(const RgbPicture& picture, std::string& out);
  void writePatch(const RgbPicture& picture, std::string& out);
  void head(std::string& out, std::string_view kind, std::optional<std::uint64_t> base) const;
  void tail(std::string& out, const FrameSide& side) const;

  std::vector<std::uint8_t> canvas_;  // the picture of the last message written
  std::uint32_t width_ = 0;
  std::uint32_t height_ = 0;
  std::uint64_t seq_ = 0;
  std::uint64_t canvasVersion_ = 0;  // the source's name for canvas_, 0: none
  digest::Blake3Tree tree_;          // kept values describe canvas_
  png::StripEncoder png_;
  std::vector<TileRect> damage_;
  std::vector<std::uint8_t> scratch_;  // one rectangle's rows, or the full frame's file
  std::vector<std::uint8_t> block_;    // one rectangle's LZ4 block, kept from frame to frame
};

}  // namespace host
