// Where a share's pictures come from: the X server in production, a scripted picture in
// tests. A source is shared by every viewer of one share; the server serialises calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/frame_writer.h"
#include "host/input_replay.h"

namespace host {

enum class CaptureFailure : std::uint8_t {
  none,
  capture_failed,  // the picture could not be read
  unavailable,     // the window is not shown just now (unmapped, too large)
  window_changed,  // the window is gone
};

std::string_view code(CaptureFailure f);

// One captured picture and what a frame says with it.
struct Captured {
  std::vector<std::uint8_t> rgb;  // width × height × 3
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  FrameSide side;
  bool desktop = false;  // the whole monitor is shared
  // The pointer's shape as the frames' "cursor" value (empty: none), and a number that
  // changes whenever the shape does, so each viewer is sent a shape only once.
  std::string cursor;
  std::uint32_t cursorSerial = 0;
  // What the source knows of the change (see RgbPicture): this picture's version (0: the
  // source names none), the version this Captured held before, and, when changeKnown, the
  // tiles in which the two may differ.
  std::uint64_t version = 0;
  std::uint64_t since = 0;
  bool changeKnown = false;
  std::vector<std::uint8_t> changedTiles;

  // The picture as a frame writer takes it; valid while this Captured is unchanged.
  RgbPicture picture() const {
    return {rgb, width, height, version, since, changeKnown ? &changedTiles : nullptr};
  }
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  // Fills `out` with the current picture (its buffer reused), or says why it cannot.
  virtual CaptureFailure capture(Captured& out) = 0;
  // The shared monitor or window no longer exists, so the share has nothing left to show.
  virtual bool gone() = 0;
  // Where input may go, for a share of one window; none (input anywhere in the shared
  // area) otherwise. Owned by the source; used by one thread at a time, apart from
  // capture().
  virtual InputScope* inputScope() { return nullptr; }
};

}  // namespace host
