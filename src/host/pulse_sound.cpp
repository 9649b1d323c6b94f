/*
 * Records what the default output plays into a sample ring, and plays received samples, each over
 * its own PulseAudio connection. A connection runs a loop thread; callbacks run on that thread
 * with the loop's lock held, and other threads take the lock before touching a context or stream.
 * Setup starts an operation and then waits under the lock until a state callback signals a change.
 * Teardown goes the other way: the stream ends first, then the loop stops, then the context and
 * the loop are released.
 */
#include "host/pulse_sound.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <vector>

#include "host/sound_format.h"

namespace host {

namespace {

constexpr pa_sample_spec kSpec = {PA_SAMPLE_S16LE, kSoundRate, kSoundChannels};
constexpr std::uint32_t kBytesPerMs = kSoundRate * kSoundChannels * 2 / 1000;

// Wakes the thread waiting on the loop; the 0 means the loop thread does not pause until the
// waiter has responded.
void signal(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

void contextChanged(pa_context*, void* loop) { signal(static_cast<pa_threaded_mainloop*>(loop)); }

void streamChanged(pa_stream*, void* loop) { signal(static_cast<pa_threaded_mainloop*>(loop)); }

// Holds the loop's lock for one scope.
class Locked {
 public:
  explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~Locked() { pa_threaded_mainloop_unlock(loop_); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

// Takes the pointer by reference and clears it, so a second call does nothing. The connection must
// still be open with its loop running.
void endStream(PulseConnection& connection, pa_stream*& stream) {
  if (stream == nullptr) return;
  Locked lock(connection.loop());
  // Callbacks are removed under the lock and before the disconnect, so none can reach an owner
  // that is being destroyed.
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_disconnect(stream);
  pa_stream_unref(stream);
  stream = nullptr;
}

}  // namespace

std::unique_ptr<PulseConnection> PulseConnection::open(const char* name) {
  // Each early return below leaves the clean-up to the destructor, which copes with a connection
  // that is only partly built.
  std::unique_ptr<PulseConnection> c(new PulseConnection);
  c->loop_ = pa_threaded_mainloop_new();
  if (c->loop_ == nullptr) return nullptr;
  c->context_ = pa_context_new(pa_threaded_mainloop_get_api(c->loop_), name);
  if (c->context_ == nullptr) return nullptr;
  // Set before connecting, so that no change of state goes by without a signal.
  pa_context_set_state_callback(c->context_, contextChanged, c->loop_);
  // No server is started on our behalf: without one the share has no sound.
  if (pa_context_connect(c->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return nullptr;
  if (pa_threaded_mainloop_start(c->loop_) < 0) return nullptr;
  // Declared after `c`, so on a failed return it is released before the destructor stops the loop,
  // which must not happen with the lock held.
  Locked lock(c->loop_);
  for (;;) {
    // The state is read before waiting because it may have been reached before the lock was taken,
    // and read again after each wake-up because a signal does not say what changed.
    const pa_context_state_t state = pa_context_get_state(c->context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return nullptr;
    // Gives up the lock while it sleeps and holds it again on return; otherwise the loop thread
    // could not make progress.
    pa_threaded_mainloop_wait(c->loop_);
  }
  return c;
}

PulseConnection::~PulseConnection() {
  // Stopping waits for the loop thread to end, so the context can be taken down below without the
  // lock. The loop is freed last because the context uses its API.
  if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
  if (context_ != nullptr) {
    pa_context_set_state_callback(context_, nullptr, nullptr);
    pa_context_disconnect(context_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

// The caller must hold the loop's lock and have set streamChanged on the stream; without that
// callback a change of state would not wake the wait.
bool PulseConnection::waitReady(pa_stream* stream) {
  for (;;) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY) return true;
    if (!PA_STREAM_IS_GOOD(state)) return false;
    pa_threaded_mainloop_wait(loop_);
  }
}

// --- Capture -----------------------------------------------------------------------------

std::unique_ptr<PulseCapture> PulseCapture::start(SampleRing& ring) {
  std::unique_ptr<PulseCapture> capture(new PulseCapture(ring));
  capture->connection_ = PulseConnection::open("Velmora share");
  if (!capture->connection_) return nullptr;
  PulseConnection& c = *capture->connection_;
  // Released before `capture` is destroyed on a failed return, as it is declared later; the
  // destructor takes the lock itself and then stops the loop.
  Locked lock(c.loop());
  capture->stream_ = pa_stream_new(c.context(), "shared sound", &kSpec, nullptr);
  if (capture->stream_ == nullptr) return nullptr;
  pa_stream_set_state_callback(capture->stream_, streamChanged, c.loop());
  // The raw pointer stays valid when the unique_ptr is returned, since the object itself does not
  // move.
  pa_stream_set_read_callback(capture->stream_, readable, capture.get());
  pa_buffer_attr attr{};
  // The largest value leaves the choice to the server.
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.fragsize = 10 * kBytesPerMs;  // small pieces: the viewers ask every few milliseconds
  if (pa_stream_connect_record(capture->stream_, "@DEFAULT_MONITOR@", &attr,
                               PA_STREAM_ADJUST_LATENCY) < 0 ||
      !c.waitReady(capture->stream_)) {
    return nullptr;  // the destructor ends what was made
  }
  return capture;
}

PulseCapture::~PulseCapture() {
  // Runs before the members are destroyed, so the connection still exists while the stream is
  // ended; there is none when opening it failed.
  if (connection_) endStream(*connection_, stream_);
}

// Called on the loop thread with the lock already held, so it takes none and should be quick. It
// empties the whole backlog in one call.
void PulseCapture::readable(pa_stream* stream, std::size_t, void* self) {
  auto* capture = static_cast<PulseCapture*>(self);
  const void* data = nullptr;
  std::size_t size = 0;
  while (pa_stream_readable_size(stream) > 0) {
    if (pa_stream_peek(stream, &data, &size) < 0) return;
    // Nothing is buffered, and pa_stream_drop() may not be called without a fragment; a hole
    // differs in having a size but no data.
    if (size == 0) return;
    if (data != nullptr) {
      // Whole samples only; the server hands out fragments of the frame size.
      std::vector<std::int16_t> samples(size / 2);
      const auto* bytes = static_cast<const std::uint8_t*>(data);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        // Low byte first, whatever the machine's own order: 0x34, 0x12 gives 4660, and 0xff, 0xff
        // gives -1.
        samples[i] = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
      }
      capture->ring_.write(samples);
    }
    // Peeking does not consume, so without the drop the loop would see the same fragment again.
    pa_stream_drop(stream);  // a hole (no data) is dropped as well
  }
}

// --- Playback ----------------------------------------------------------------------------

std::unique_ptr<PulsePlayer> PulsePlayer::start() {
  std::unique_ptr<PulsePlayer> player(new PulsePlayer);
  player->connection_ = PulseConnection::open("Velmora viewer");
  if (!player->connection_) return nullptr;
  PulseConnection& c = *player->connection_;
  // Declared after `player` for the same reason as in the capture: it must be released before the
  // destructor runs.
  Locked lock(c.loop());
  player->stream_ = pa_stream_new(c.context(), "remote sound", &kSpec, nullptr);
  if (player->stream_ == nullptr) return nullptr;
  pa_stream_set_state_callback(player->stream_, streamChanged, c.loop());
  pa_buffer_attr attr{};
  attr.maxlength = static_cast<std::uint32_t>(-1);
  attr.tlength = 120 * kBytesPerMs;  // two frames' worth: late samples are dropped
  attr.prebuf = 20 * kBytesPerMs;    // start after one short piece
  attr.minreq = static_cast<std::uint32_t>(-1);
  if (pa_stream_connect_playback(player->stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                 nullptr) < 0 ||
      !c.waitReady(player->stream_)) {
    return nullptr;
  }
  return player;
}

PulsePlayer::~PulsePlayer() {
  if (connection_) endStream(*connection_, stream_);
}

// Never waits for room: what does not fit in the server's buffer is dropped, and the caller is not
// told.
void PulsePlayer::play(std::span<const std::uint8_t> bytes) {
  if (stream_ == nullptr) return;
  Locked lock(connection_->loop());
  const std::size_t writable = pa_stream_writable_size(stream_);
  // This value reports an error; taken as a size it would let the whole input through the min()
  // below.
  if (writable == static_cast<std::size_t>(-1)) return;
  std::size_t size = std::min(bytes.size(), writable);
  size -= size % 2;
  if (size == 0) return;
  // With no free callback the library copies the bytes, so the span need only last for this call.
  // Offset 0, relative, puts them right after the previous write.
  pa_stream_write(stream_, bytes.data(), size, nullptr, 0, PA_SEEK_RELATIVE);
}

}  // namespace host
