#include "host/viewer_server.h"

#include <sys/random.h>

#include <array>
#include <string_view>

#include "host/viewer_requests.h"
#include "net/buffered_reader.h"
#include "protocol/limits.h"

namespace host {

namespace {

// Equal texts, compared without an early exit, so a wrong token says nothing by its timing.
bool sameSecret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

bool sendLine(net::Channel& channel, std::string& text) {
  text.push_back('\n');
  const bool sent =
      channel.write_all({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}).ok();
  text.pop_back();
  return sent;
}

bool refuse(net::Channel& channel, std::string_view code) {
  std::string reply = R"({"error":")" + std::string(code) + R"(","ok":false})";
  return sendLine(channel, reply);
}

// Counts a viewer in for as long as it is connected.
class ViewerSlot {
 public:
  ViewerSlot(std::atomic<int>& count, int limit) : count_(count) {
    taken_ = count_.fetch_add(1) < limit;
  }
  ~ViewerSlot() { count_.fetch_sub(1); }
  bool taken() const { return taken_; }

 private:
  std::atomic<int>& count_;
  bool taken_ = false;
};

}  // namespace

std::string newToken() {
  std::array<std::uint8_t, 32> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const std::uint8_t b : bytes) {
    token.push_back(kHex[b >> 4]);
    token.push_back(kHex[b & 15]);
  }
  return token;
}

std::unique_ptr<ViewerServer> ViewerServer::start(ViewerServerOptions options,
                                                  FrameSource& source) {
  if (options.token.size() != 64) return nullptr;
  std::unique_ptr<ViewerServer> server(new ViewerServer(std::move(options), source));
  ViewerServer* self = server.get();
  server->listener_ = TcpListener::start([self](TcpConnection& c) { self->serve(c); },
                                         server->options_.ipv4, server->options_.port);
  if (!server->listener_) return nullptr;
  return server;
}

ViewerServer::~ViewerServer() { stop(); }

std::uint16_t ViewerServer::port() const { return listener_ ? listener_->port() : 0; }

void ViewerServer::stop() {
  std::unique_ptr<TcpListener> listener;
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener = std::move(listener_);
  }
  listener.reset();  // closes every connection and joins their threads
}

void ViewerServer::serve(TcpConnection& connection) {
  const ViewerSlot slot(viewers_, options_.maxViewers);
  if (!slot.taken()) {
    refuse(connection, "busy");
    return;
  }
  net::BufferedReader reader(connection);
  FrameWriter writer;
  requests::FrameContext context;  // a loopback or LAN stream without TLS: never secure
  Captured picture;
  std::string line;
  std::string reply;
  for (;;) {
    line.clear();
    const net::Result<std::size_t> read = reader.read_line(line, protocol::kMaxViewerRequestBytes);
    if (!read || read.value() == 0) return;
    if (line.back() != '\n') {
      refuse(connection, line.size() >= protocol::kMaxViewerRequestBytes ? "request_too_large"
                                                                         : "invalid_request");
      return;
    }
    // One request at a time: bytes behind the line mean the viewer is out of step.
    if (reader.buffered() > 0) {
      refuse(connection, "invalid_request");
      return;
    }
    line.pop_back();
    requests::FrameRequest request;
    if (!requests::check_frame(line, context, request).empty()) {
      refuse(connection, "invalid_request");
      return;
    }
    if (!sameSecret(request.token, options_.token)) {
      refuse(connection, "unauthorized");
      return;
    }
    CaptureFailure failure;
    {
      std::lock_guard<std::mutex> lock(captureMutex_);
      failure = source_.capture(picture);
    }
    if (failure != CaptureFailure::none) {
      if (!refuse(connection, code(failure))) return;
      continue;
    }
    const RgbPicture rgb{picture.rgb, picture.width, picture.height};
    const std::string_view flags = picture.desktop ? R"("desktop":true)" : "";
    FrameSide side = picture.side;
    side.extra = std::string(flags);
    if (!writer.write(rgb, request.base, side, reply)) {
      if (!refuse(connection, "capture_failed")) return;
      continue;
    }
    context.has_frame = true;
    context.last_seq = writer.seq();
    context.width = picture.width;
    context.height = picture.height;
    if (!sendLine(connection, reply)) return;
  }
}

}  // namespace host
