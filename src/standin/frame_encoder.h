// Builds frame messages, valid or deliberately broken, for one receiving decoder: the
// sending side of the frame protocol as the tests and the synthetic hosts need it.
//
// Every builder is const and returns the message as a JSON value (so a caller can break it
// before writing it with json::write) together with the picture and sequence number the
// receiver shows once it accepts the message. accept() makes a built frame the base of the
// next one; a frame that is never accepted leaves the encoder as it was.
//
// Arguments a receiver would refuse (a size above its limits, a zero-sized or misplaced copy
// rectangle, a delta that breaks the rules) are written as given, so tests can send them.
// Only blocks that cannot be made at all (a rectangle outside the picture, an empty PNG, a
// patch whose `next` differs in size from the current picture) fail the build: Built::ok.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/picture.h"

namespace standin {

enum class DigestKind { blake3, sha256 };

struct CopyRect {
  std::uint32_t sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
};

struct Built {
  bool ok = true;  // false when the frame could not be built: the rest is then empty
  nlohmann::json message;
  Picture picture;  // the picture after this frame
  std::uint64_t seq = 0;
  nlohmann::json controls;  // the control list after this frame
};

class FrameEncoder {
 public:
  FrameEncoder();

  // The window object and control list that full frames carry ("window" and "controls").
  void set_window(std::string title, std::uint64_t xid);
  void set_controls(nlohmann::json controls);

  // A "full" frame: one PNG block of the whole picture, "base" null, "window" and
  // "controls" present, the digest of the chosen kind.
  Built full(const Picture& picture, DigestKind digest = DigestKind::blake3) const;

  // A "patch" frame with a SHA-256 digest: PNG blocks of `next` at `rects`. The resulting
  // picture is the current one with those rectangles taken from `next`.
  Built patch_png(const Picture& next, std::span<const Rect> rects) const;

  // A "patch" frame with a BLAKE3 digest: the optional copy rectangle (applied to the
  // current picture first), then LZ4 blocks of `next` at `rects`.
  Built patch_lz4(const Picture& next, std::span<const Rect> rects,
                  std::optional<CopyRect> copy = std::nullopt) const;

  // A "same" frame: no blocks, the digest of the current picture (same kind as the last).
  Built same() const;

  // Adds a "control_delta" to a built same/patch frame (against the current list) and
  // sets its resulting list: upserts replace or add by "id"; removals drop ids; `order`
  // is written when given. Returns false when a receiver would refuse the delta (or
  // `built` failed); the delta is still written then, and built.controls stays as it was.
  bool add_control_delta(Built& built, const nlohmann::json& upserts,
                         const std::vector<std::string>& removals,
                         std::optional<std::vector<std::string>> order) const;

  // The receiver accepted `built`: it becomes the base of the next frame.
  // A failed build (!built.ok) is ignored. The rvalue form takes over the picture.
  void accept(const Built& built);
  void accept(Built&& built);

  std::uint64_t seq() const { return seq_; }
  const Picture& picture() const { return picture_; }
  const nlohmann::json& controls() const { return controls_; }

  // Side-data values a test merges into a message.
  static std::string audio_text(std::span<const std::int16_t> samples);        // "audio"
  static std::string audio_delta_text(std::span<const std::int16_t> samples);  // "audioDelta"

  // One block of each kind, for tests that assemble broken messages.
  // Both give null when `r` does not lie inside the picture (or, for PNG, is empty).
  static nlohmann::json png_block(const Picture& picture, Rect r);  // [x, y, png]
  static nlohmann::json lz4_block(const Picture& picture, Rect r);  // [x, y, w, h, lz4]
  static std::string digest_text(const Picture& picture, DigestKind digest);
  // Spoils the digest text of a built message so a receiver must refuse it.
  static void corrupt_digest(nlohmann::json& message);

 private:
  std::string title_ = "Synthetic window";
  std::uint64_t xid_ = 4242;
  nlohmann::json window_controls_ = nlohmann::json::array();  // list full frames carry
  std::uint64_t seq_ = 0;
  Picture picture_;
  nlohmann::json controls_ = nlohmann::json::array();  // list the receiver holds
  DigestKind last_digest_ = DigestKind::blake3;
};

}  // namespace standin
