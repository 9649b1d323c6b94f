// This PC's sound through the PulseAudio server of the session (PULSE_SERVER or the
// default): PulseCapture records what the speakers play (the default sink's monitor) into
// a SampleRing for a share's viewers; PulsePlayer plays a viewer's received samples. Both
// use the format of sound_format.h, run their own PulseAudio thread, and never block the
// caller on the server: samples that do not fit the player's short buffer are dropped.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "host/sample_ring.h"

struct pa_threaded_mainloop;
struct pa_context;
struct pa_stream;

namespace host {

// A connection to the sound server with its thread. Internal to the two classes below.
class PulseConnection {
 public:
  // None when no sound server answers.
  static std::unique_ptr<PulseConnection> open(const char* name);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  // Waits (with the loop locked) until `stream` is ready; false when it failed.
  bool waitReady(pa_stream* stream);

 private:
  PulseConnection() = default;
  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

class PulseCapture {
 public:
  // None when no sound server answers or it has nothing to record from.
  static std::unique_ptr<PulseCapture> start(SampleRing& ring);
  ~PulseCapture();

 private:
  explicit PulseCapture(SampleRing& ring) : ring_(ring) {}
  static void readable(pa_stream* stream, std::size_t bytes, void* self);

  SampleRing& ring_;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
};

class PulsePlayer {
 public:
  // None when no sound server answers.
  static std::unique_ptr<PulsePlayer> start();
  ~PulsePlayer();

  // Queues 16-bit samples for playing; `bytes` of odd length lose their last byte.
  void play(std::span<const std::uint8_t> bytes);

 private:
  PulsePlayer() = default;
  std::unique_ptr<PulseConnection> connection_;
  pa_stream* stream_ = nullptr;
};

}  // namespace host
