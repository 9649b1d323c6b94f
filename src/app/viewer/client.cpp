// OrvixClient: the session over one transport as the viewer screen uses it.
#include <QElapsedTimer>

#include "app/viewer/client.h"

namespace viewer {

OrvixClient::OrvixClient(TransportSettings settings, QObject* parent)
    : QObject(parent), transport_(std::make_unique<OrvixTransport>(std::move(settings))) {}

OrvixClient::~OrvixClient() { close(); }

// Ends a next() that had set busy_: the session is reset unless closed, and the client can take
// another call.
ViewerError OrvixClient::failed(ViewerError error) {
  if (!closed_) reset();
  busy_ = false;
  return error;
}

QCoro::Task<Result<OrvixFrame>> OrvixClient::next(std::vector<InputEntry> entries) {
  // Returns without failed(), which would clear busy_ and reset the session under the read still
  // running.
  if (closed_ || busy_) co_return ViewerError::state(ErrorCode::client_unavailable);
  QPointer<OrvixClient> self(this);
  busy_ = true;
  // reset() raises generation_, so comparing this copy after the wait shows whether the session
  // was restarted meanwhile.
  const std::uint64_t gen = generation_;
  QElapsedTimer stopwatch;
  stopwatch.start();

  Result<DecodedFrame> decoded = co_await transport_->read(seq_, entries);
  // Must come before any member is used, since the client may have been destroyed during the wait.
  if (!self) co_return ViewerError::state(ErrorCode::session_changed);
  if (!decoded) co_return failed(decoded.error());
  DecodedFrame& frame = decoded.value();

  const bool same = frame.kind == QLatin1String("same");
  QImage image;
  if (same) {
    // A "same" reply is shown from the reference image, so without one there is nothing to show.
    if (!reference_) co_return failed(ViewerError::format(ErrorCode::missing_reference));
    image = *reference_;
  } else {
    if (!frame.image) co_return failed(ViewerError::format(ErrorCode::invalid_pixel_buffer));
    if (!*frame.image) co_return failed(frame.image->error());
    image = std::move(frame.image->value());
  }
  // Checked before reference_ and seq_ are written, so a late frame cannot leak into a new
  // session.
  if (closed_ || generation_ != gen)
    co_return failed(ViewerError::state(ErrorCode::session_changed));
  if (!same) reference_ = image;  // shares the pixels; neither side writes them
  seq_ = frame.seq;

  OrvixFrame out;
  bool clipRead = false;
  if (entries.size() == 1 && entries.front().is_object()) {
    const auto kind = entries.front().find("kind");
    clipRead = kind != entries.front().end() && kind->is_string() &&
               kind->get_ref<const std::string&>() == "clipRead";
  }
  // Worked out before the move below takes the facts out of frame.
  const bool clipAnswered = frame.clipboard && clipRead && frame.inputOk == true;
  static_cast<FrameFacts&>(out) = std::move(frame);
  // Fetched clipboard text reaches the screen only as the answer to its own request.
  if (!clipAnswered) out.clipText.reset();
  out.image = std::move(image);
  // Whole microseconds, then milliseconds: 12345678 ns becomes 12345, then 12.345.
  out.latencyMs = static_cast<double>(stopwatch.nsecsElapsed() / 1000) / 1000.0;
  busy_ = false;
  co_return out;
}

bool OrvixClient::independentInput() const {
  return !closed_ && seq_.has_value() && transport_->inputLane().has_value();
}

QCoro::Task<Status> OrvixClient::sendInput(std::uint64_t seq, std::vector<InputEntry> entries) {
  // Input made for any frame but the current one is refused, because its seq no longer matches.
  if (!independentInput() || seq_ != seq) co_return ViewerError::state(ErrorCode::expired_frame);
  co_return co_await transport_->sendInput(seq, std::move(entries));
}

bool OrvixClient::startAudio() { return closed_ ? false : transport_->startAudio(); }

void OrvixClient::reset() {
  if (closed_) return;
  ++generation_;
  reference_.reset();
  seq_.reset();
  transport_->reset();
}

void OrvixClient::close() {
  if (closed_) return;
  // Set before the transport closes, so a next() that fails during that call sees it and skips the
  // reset.
  closed_ = true;
  reference_.reset();
  transport_->close();
}

}  // namespace viewer
