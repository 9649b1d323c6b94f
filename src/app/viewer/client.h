// The viewer's connection to a sharing PC.
//
// OrvixTransport is one connection: read() sends one "live" request (with up to 8 input
// entries) and returns the reply decoded by its DecoderBinding. It reaches the host by the
// endpoint's form: plain TCP to 127.0.0.1 (orvix://), TLS with a pinned certificate
// (orvix+tls://), the ID relay (orvix+relay://) or a POST to a loopback web server
// (http://127.0.0.1:). It never retries: a failed read disconnects (the generation moves
// on, which also ends a dial still running) and the caller starts over. It also owns the
// input lane, a second pinned TLS connection that delivers input at once.
//
// OrvixClient is what the viewer screen uses: it keeps the seq and a reference image of
// the frame on screen, turns each decoded frame into an OrvixFrame, and resets the session
// after any failure so that the next request asks for a full frame.
//
// Both are QObjects (for QPointer checks) on the UI event loop; their coroutines re-check after
// every wait that the object still exists and that their generation is current. Tokens never appear
// in an error.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegularExpressionMatch>
#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/async_wait.h"
#include "app/net/endpoint.h"
#include "app/net/password_login.h"
#include "app/net/reply_reader.h"
#include "app/net/socket_io.h"
#include "app/net/tls_pin.h"
#include "app/net/viewer_error.h"
#include "app/viewer/decoder_binding.h"
#include "app/viewer/remote_input.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace viewer {

using connection::CancelSource;
using connection::CancelToken;
using connection::ErrorCode;
using connection::ErrorKind;
using connection::Limits;
using connection::Packet;
using connection::Result;
using connection::SocketPtr;
using connection::Status;
using connection::TimeLimit;
using connection::TlsParams;
using connection::TlsSocketPtr;
using connection::ViewerError;
using connection::Waiter;
using connection::Woken;

inline constexpr std::size_t kMaxEntries = 8;  // input entries in one request

struct TransportSettings {
  std::chrono::milliseconds timeout{8000};      // one frame request, dial included
  std::chrono::milliseconds laneTimeout{3000};  // one lane send, dial included
  connection::RelayEndpoint relay = connection::defaultRelay();
  connection::DialLimits dialLimits;
};

class OrvixTransport : public QObject {
 public:
  // Copies the current connection::endpoint().
  explicit OrvixTransport(TransportSettings settings = {}, QObject* parent = nullptr);
  ~OrvixTransport() override;

  // `base`: the seq of the frame on screen, none for a full frame. One read at a time.
  QCoro::Task<Result<DecodedFrame>> read(std::optional<std::uint64_t> base,
                                         std::vector<InputEntry> entries);
  // The input lane: one request with 1 to 8 entries made for frame `seq`.
  QCoro::Task<Status> sendInput(std::uint64_t seq, std::vector<InputEntry> entries);

  // Lane dropped, controlSeq cleared, binding reset; an open connection stays, a dial
  // still running is ended.
  void reset();
  // For good (also on destruction): a read, lane send or dial still running has failed
  // by the time this returns; none waits for an event-loop turn.
  void close();
  bool startAudio();
  void stopAudio();

  void setQuality(int quality) { quality_ = quality; }
  void setFollowCopies(bool on) { followCopies_ = on; }

  bool closed() const { return closed_; }
  const QString& endpointText() const { return endpoint_; }
  const std::optional<std::string>& inputLane() const { return inputLane_; }
  std::uint64_t generation() const { return generation_; }
  std::uint64_t laneGeneration() const { return laneGeneration_; }
  bool connected() const { return socket_ != nullptr; }
  bool laneConnected() const { return laneSocket_ != nullptr; }
  DecoderBinding* binding() const { return binding_.get(); }

 private:
  QCoro::Task<Result<Packet>> stream(std::optional<std::uint64_t> base,
                                     const std::vector<InputEntry>& entries, TimeLimit deadline);
  QCoro::Task<Result<Packet>> post(QByteArray body, TimeLimit deadline);
  QCoro::Task<Result<SocketPtr>> dialTls(QString address, quint16 port, QString pin,
                                         TimeLimit deadline);
  QCoro::Task<Status> laneExchange(std::uint64_t gen, std::string token, std::uint64_t seq,
                                   std::vector<InputEntry> entries, TimeLimit deadline);
  Result<DecodedFrame> finish(Packet packet, std::optional<std::uint64_t> base, bool secure);
  void setLane(std::optional<std::string> token);
  void disconnect();
  ViewerError failed(ViewerError error);

  // The endpoint's form, worked out once: the endpoint of a transport never changes, and
  // matching its patterns for every frame would cost more than writing the request.
  struct EndpointForm {
    bool valid = false;
    bool secure = false;  // direct TLS or relay
    bool http = false;    // loopback HTTP
    std::optional<connection::RelayLink> relay;
    std::optional<QRegularExpressionMatch> direct;
    std::string token;  // the request's "token" (stream forms)
  };
  static EndpointForm formOf(const QString& endpoint);

  TransportSettings settings_;
  std::unique_ptr<DecoderBinding> binding_;
  SocketPtr socket_;
  bool socketTls_ = false;
  std::unique_ptr<QNetworkAccessManager> http_;
  QPointer<QNetworkReply> httpReply_;
  bool closed_ = false;
  std::optional<std::uint64_t> controlSeq_;
  int quality_ = 0;
  bool followCopies_ = false;
  bool followAllowed_ = false;
  QString endpoint_;
  EndpointForm form_;
  std::uint64_t generation_ = 0;
  CancelSource cancel_;  // cancelled by every disconnect: ends dials and waits
  bool dialing_ = false;
  SocketPtr laneSocket_;
  std::optional<std::string> inputLane_;
  std::uint64_t laneGeneration_ = 0;
  bool laneSending_ = false;
  QPointer<CancelSource> laneOpening_;  // signalled when a lane send that dials ends
};

// One frame as the viewer screen sees it; the receiver owns `image`.
struct OrvixFrame : FrameFacts {
  QImage image;
  double latencyMs = 0;
};

class OrvixClient : public QObject {
 public:
  explicit OrvixClient(TransportSettings settings = {}, QObject* parent = nullptr);
  ~OrvixClient() override;

  QCoro::Task<Result<OrvixFrame>> next(std::vector<InputEntry> entries = {});

  bool independentInput() const;
  QCoro::Task<Status> sendInput(std::uint64_t seq, std::vector<InputEntry> entries);

  void setQuality(int quality) { transport_->setQuality(quality); }
  void setFollowCopies(bool on) { transport_->setFollowCopies(on); }
  bool startAudio();
  void stopAudio() { transport_->stopAudio(); }
  void reset();
  // For good (also on destruction): a next() or sendInput() still running has failed by
  // the time this returns.
  void close();

  std::optional<std::uint64_t> seq() const { return seq_; }
  bool closed() const { return closed_; }
  OrvixTransport& transport() { return *transport_; }

 private:
  ViewerError failed(ViewerError error);

  std::unique_ptr<OrvixTransport> transport_;
  std::optional<std::uint64_t> seq_;
  std::optional<QImage> reference_;
  bool closed_ = false;
  bool busy_ = false;
  std::uint64_t generation_ = 0;
};

}  // namespace viewer
