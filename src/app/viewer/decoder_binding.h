// DecoderBinding: the viewer's link to the frame decoder library liborvix_web.so (loaded
// at run time, never linked) and to the host library's sound player.
//
// apply() copies one reply into the library's buffer, lets it decode, reads the metadata
// JSON it writes and returns a DecodedFrame whose image already holds the picture: every
// address the library returns is valid only until its next call on this thread, so
// nothing of it is kept. The images come from the binding's FrameImages, which copies out
// only what each frame changed; a patch's changes are read from the accepted message while
// it is still in the library's input buffer (FrameDamageReader). On an endpoint that is
// not secure (loopback forms) the frame is view-only: no control, clipboard, copies,
// display modes, sound, input method, cursor or lane token.
//
// One binding per transport; the library keeps one decoder state per thread, so all
// bindings of the UI thread share it. UI thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QImage>
#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/reply_reader.h"
#include "app/net/viewer_error.h"
#include "app/viewer/display_modes.h"
#include "app/viewer/frame_damage.h"
#include "app/viewer/frame_images.h"
#include "app/viewer/remote_cursor.h"

namespace json {
class Reader;
}

namespace viewer {

using connection::ErrorCode;
using connection::ErrorKind;
using connection::Packet;
using connection::Result;
using connection::Status;
using connection::ViewerError;

// The host library's sound player: samples (16-bit, little-endian) and their length in
// bytes; a null address with 0 stops playback.
using SoundSink = void (*)(const void* samples, std::int32_t length);

// What one frame says besides its picture, as the decoder binding reads it from the
// library's metadata and the viewer screen receives it.
struct FrameFacts {
  std::uint64_t seq = 0;
  std::size_t controls = 0;
  std::size_t bytes = 0;
  QString title;
  QString kind;
  bool control = false;
  bool desktop = false;
  bool instant = false;
  bool ime = false;
  bool audio = false;
  // The cursor cache's answer when the frame allows a cursor (desktop and control on a
  // secure endpoint), else none.
  RemoteCursorPtr cursor;
  std::optional<bool> inputOk;
  std::optional<DisplayModes> displayModes;  // secure endpoints only
  bool copyOut = false;
  std::optional<QString> copied;
  bool clipboard = false;
  std::optional<QString> clipText;
  // Where this frame's picture differs from the picture of frame `changedSince` that the
  // same binding handed out last; none when not known (take everything as changed).
  std::optional<std::vector<ChangedRect>> changes;
  std::optional<std::uint64_t> changedSince;
};

// One decoded reply. `image` is none for kind "same" (the client reuses its reference);
// otherwise the finished image, or the error that making it hit.
struct DecodedFrame : FrameFacts {
  std::optional<Result<QImage>> image;
};

class DecoderBinding {
 public:
  // Opens the library (openLibrary); a load failure is the loader's error.
  static Result<std::unique_ptr<DecoderBinding>> make();
  // Over an already opened library handle (tests, benchmarks).
  explicit DecoderBinding(void* library);
  ~DecoderBinding();
  DecoderBinding(const DecoderBinding&) = delete;
  DecoderBinding& operator=(const DecoderBinding&) = delete;

  Result<DecodedFrame> apply(const Packet& packet, bool secure);

  // Sound off, cursor and lane token forgotten, the library's decoder reset.
  void reset();

  // For the time a request is on its way: brings the image that the next frame's picture
  // will be written into up to date with the library's picture now
  // (FrameImages::catchUp), so that the reply then copies out only its own changes. Does
  // nothing unless the library's picture is still the one this binding handed out last.
  void catchUp();

  // Opens liborvix_windows.so beside the executable and its orvix_audio_play; false when
  // either is missing. The second form installs a given sink.
  bool startAudio();
  bool startAudio(SoundSink sink);
  void stopAudio();
  bool audioOpen() const { return audio_ != nullptr; }

  const std::optional<std::string>& inputLane() const { return inputLane_; }
  bool soundModes() const { return soundModes_; }
  const FrameImages::Stats& imageStats() const { return images_.stats(); }

 private:
  // The library's entry points, each looked up on its first use (decoder_binding.cpp).
  struct Exports;
  // The entry point in `slot`, looked up when still unbound; false (and an error) when
  // the library lacks it.
  template <class Fn>
  bool bind(Fn& slot, const char* name, ViewerError& error);
  // Notes for the images how the accepted frame in the input buffer changed the picture.
  bool noteChanges(std::string_view message, const QString& kind, std::uint64_t width,
                   std::uint64_t height);

  std::optional<std::string> inputLane_;
  void* library_;
  std::unique_ptr<Exports> exports_;
  std::unique_ptr<json::Reader> metadataReader_;  // its buffers are reused frame to frame
  SoundSink audio_ = nullptr;
  bool soundModes_ = false;
  RemoteCursorCache cursors_;
  FrameImages images_;
  FrameDamageReader damage_;
  std::vector<ChangedRect> changes_;         // reused from frame to frame
  std::uint64_t libraryCalls_ = 0;           // this thread's decode/reset count after our last one
  std::optional<std::uint64_t> pictureSeq_;  // the frame whose picture went out last
  std::uint64_t pictureWidth_ = 0, pictureHeight_ = 0;  // its size
};

}  // namespace viewer
