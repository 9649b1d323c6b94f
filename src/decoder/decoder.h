// The per-connection frame decoding state: the last accepted picture (RGB canvas and its
// RGBA output), its digest, sequence number, size, window, control list and lane token.
// decode_frame validates one frame message against that state, paints the new picture,
// proves it with the frame's digest and only then commits; a refused message leaves the
// state as it was (except that a refused BLAKE3 patch may leave `spare` empty, which the
// next such patch restores). One thread at a time; owns all its buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/error.h"
#include "decoder/frame.h"
#include "decoder/painting.h"
#include "digest/blake3_tree.h"
#include "json/reader.h"
#include "protocol/limits.h"

namespace decoder {

inline constexpr std::size_t kMaxMessageBytes = protocol::kMaxFrameMessageBytes;
inline constexpr std::uint64_t kMaxWidth = 3840;
inline constexpr std::uint64_t kMaxHeight = 2160;
inline constexpr std::uint64_t kSequenceLimit = 9'007'199'254'740'992;  // 2^53
inline constexpr std::size_t kMaxPatchBlocks = 32;

class Decoder {
 public:
  Decoder();

  // Decodes one frame message (one JSON text, no line feed). Returns Error::none and fills
  // `frame` when accepted. keep_pixels is the agent mode: the frame shares the RGBA picture
  // (copy on write: the next frame paints in place while no frame holds the picture, so a
  // caller should drop frames it no longer needs) and no lane token is accepted. With `padded`,
  // json::kPadding readable bytes follow the message (spares the reader a copy).
  Error decode_frame(std::string_view message, bool keep_pixels, Frame& frame, bool padded = false);
  // Agent mode.
  Error decode(std::string_view message, Frame& frame) {
    return decode_frame(message, true, frame);
  }

  // Back to the initial state. The buffers keep their memory (out of sight) for the next
  // full frame, which then neither zero-fills nor faults in a new canvas. The next frame
  // must be "full".
  void reset();

  // Installs a window and control list without a frame (a controls-only snapshot of a
  // freshly reset decoder); seq stays 0, so the next frame must still be "full".
  void set_snapshot(nlohmann::json window, nlohmann::json controls);

  std::uint64_t seq() const { return seq_; }
  std::uint64_t width() const { return width_; }
  std::uint64_t height() const { return height_; }
  const nlohmann::json& window() const { return *window_; }
  const nlohmann::json& controls() const { return *controls_; }
  const std::vector<std::uint8_t>& canvas() const { return canvas_; }
  const std::vector<std::uint8_t>& pixels() const { return pixels_.bytes(); }
  const std::vector<std::uint8_t>& spare() const { return spare_; }
  const std::string& digest() const { return digest_; }
  const std::optional<std::string>& input_lane() const { return input_lane_; }
  // Hands the lane token to the caller; the decoder holds none afterwards.
  std::optional<std::string> take_input_lane();

 private:
  enum class Algorithm { blake3, sha256 };

  Error paint(std::string_view kind, Algorithm algorithm, json::Node video, std::uint64_t width,
              std::uint64_t height, std::vector<std::uint8_t>& next);
  void commit_picture(bool full, Algorithm algorithm, std::uint64_t width, std::uint64_t height,
                      std::vector<std::uint8_t>&& next);
  // A buffer of `size` bytes with unspecified contents, from the free ones when there are
  // any (no fill when it already had that size), and the way back for one no longer used.
  std::vector<std::uint8_t> take_buffer(std::size_t size);
  void give_back(std::vector<std::uint8_t>&& buffer);

  // BLAKE3 of the next canvas from the kept subtree values of `canvas_`: a patch rehashes
  // only the subtrees its damage touches.
  digest::Digest blake3_of(const std::vector<std::uint8_t>& next, bool full, std::uint64_t width);

  json::Reader reader_;
  PaintScratch scratch_;
  digest::Blake3Tree tree_;  // kept values describe canvas_ (when BLAKE3 made it)
  DamageList damage_;

  std::vector<std::uint8_t> canvas_;
  std::vector<std::uint8_t> spare_;
  Pixels pixels_;                                // shared with the frames handed out in agent mode
  std::vector<std::vector<std::uint8_t>> free_;  // canvas-sized buffers holding no picture
  std::vector<std::uint8_t> free_pixels_;        // the output picture's memory after a reset
  std::string digest_;
  std::optional<std::string> input_lane_;
  SharedJson window_;
  SharedJson controls_;
  std::uint64_t seq_ = 0;
  std::uint64_t width_ = 0;
  std::uint64_t height_ = 0;
};

}  // namespace decoder
