/*
 * Serves one AI agent at a time over TLS, answering each request line with one reply. serve() runs
 * the read loop of a connection, answer() checks request, token, expiry and client place in that
 * order, and live() captures the window and stores what a later action needs in the Connection. An
 * action works only against that stored frame, so a successful live request must come before each
 * action. Captures and input share mutex_, which keeps them from overlapping across connections.
 */
#include "host/ai_server.h"

#include <optional>
#include <string_view>
#include <variant>

#include "host/ai_actions.h"
#include "host/ai_requests.h"
#include "host/same_secret.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "protocol/alpn.h"
#include "protocol/limits.h"

namespace host {

namespace {

using Json = nlohmann::json;

// The code is inserted without escaping, so it must hold no quotes, backslashes or control
// characters.
std::string refusal(std::string_view code) {
  return R"({"error":")" + std::string(code) + R"(","ok":false})";
}

bool sendLine(net::Channel& channel, std::string text) {
  text.push_back('\n');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return channel.write_all({bytes, text.size()}).ok() && channel.flush().ok();
}

std::string_view failureCode(CaptureFailure f) {
  switch (f) {
    case CaptureFailure::unavailable:
      return "window_unavailable";
    case CaptureFailure::window_changed:
      return "window_closed";
    case CaptureFailure::none:
    case CaptureFailure::capture_failed:
      return "capture_failed";
  }
  return "capture_failed";
}

std::string dotted(std::uint32_t ipv4) {
  return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
         std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

}  // namespace

// What one connection holds: its frames' base, the frame an action may name, and that
// frame's controls and place.
struct AiServer::Connection {
  // Kept for the whole connection, because later frames may be written against a base the agent
  // already holds.
  FrameWriter writer;
  std::optional<std::string> frame;
  Json controls = Json::array();
  ShareArea area;
  bool admitted = false;  // holds the server's one client place
};

AiServer::AiServer(AiServerOptions options, FrameSource& source)
    : options_(std::move(options)), source_(source) {
  if (!options_.now) options_.now = [] { return std::chrono::steady_clock::now(); };
  // Fixed once at construction, so activity does not extend the invitation.
  until_ = options_.now() + options_.lifetime;
}

// Returns null for a token that is not 64 characters long or when the TLS server does not start.
// The source is held by reference and must outlive the server.
std::unique_ptr<AiServer> AiServer::start(AiServerOptions options, FrameSource& source) {
  if (options.token.size() != 64) return nullptr;
  // Without a sink the share becomes read-only; answer() relies on this, as it dereferences the
  // sink once `act` has passed.
  if (options.sink == nullptr) options.act = false;
  std::unique_ptr<AiServer> server(new AiServer(std::move(options), source));
  TlsServerOptions tls;
  tls.protocols = {std::string(protocol::kAiProtocol)};
  tls.identity = server->options_.identity;
  tls.ipv4 = server->options_.ipv4;
  tls.port = server->options_.port;
  tls.first_read = server->options_.firstRequest;
  // The callback keeps a raw pointer, which stays valid when the unique_ptr is moved; stop() ends
  // the connection thread before the object goes away.
  AiServer* self = server.get();
  server->tls_ =
      TlsServer::start(std::move(tls), [self](TlsServerConnection& c) { self->serve(c); });
  if (!server->tls_) return nullptr;
  return server;
}

AiServer::~AiServer() { stop(); }

std::uint16_t AiServer::port() const { return tls_ ? tls_->port() : 0; }

std::string AiServer::pin() const { return tls_ ? tls_->pin() : std::string(); }

std::string AiServer::invitation() const {
  return "orvix+ai://" + dotted(options_.ipv4) + ":" + std::to_string(port()) + "#" + pin() + "." +
         options_.token;
}

bool AiServer::expired() const { return options_.now() >= until_; }

bool AiServer::windowGone() {
  std::lock_guard<std::mutex> lock(mutex_);
  return source_.gone();
}

void AiServer::stop() {
  std::unique_ptr<TlsServer> tls;
  {
    std::lock_guard<std::mutex> lock(tlsMutex_);
    // Taking the pointer under the lock lets stop() be called again, as the destructor does, and
    // find nothing left to do. The teardown itself runs outside the lock because it waits for the
    // connection thread.
    tls = std::move(tls_);
  }
  tls.reset();  // closes the connection and joins its thread
}

void AiServer::serve(TlsServerConnection& channel) {
  Connection connection;
  // The client place, once this connection's token has been seen.
  struct Release {
    // Holds a reference to the flag, so its value at exit counts: a connection refused before
    // admission gives nothing back. Declared after `connection`, it is destroyed first, while the
    // flag still exists.
    std::atomic<int>& clients;
    const bool& admitted;
    ~Release() {
      if (admitted) clients.fetch_sub(1);
    }
  } release{clients_, connection.admitted};
  net::BufferedReader reader(channel);
  for (;;) {
    if (connection.admitted) {
      channel.settle();  // the client: no longer pending
      // Renewed before each read, so the idle limit runs from the end of the previous reply and
      // not from the start of the connection.
      channel.read_deadline(std::chrono::steady_clock::now() + options_.idle);
    }
    std::string line;
    const net::Result<std::size_t> read = reader.read_line(line, kMaxAiRequestBytes);
    if (!read || read.value() == 0) return;
    // No line feed means the size limit was hit or the input ended in mid-line. The rest of the
    // stream cannot be split into requests reliably, so the connection ends.
    if (line.back() != '\n') {
      sendLine(channel, refusal(line.size() >= kMaxAiRequestBytes ? "request_too_large"
                                                                  : "invalid_request"));
      return;
    }
    line.pop_back();
    bool close = false;
    const std::string reply = answer(connection, line, close);
    if (!sendLine(channel, reply) || close) return;
  }
}

std::string AiServer::answer(Connection& connection, std::string_view line, bool& close) {
  const auto read = readAiRequest(line);
  if (const auto* code = std::get_if<std::string_view>(&read)) {
    close = true;
    return refusal(*code);
  }
  const AiRequest& request = std::get<AiRequest>(read);
  // Compared before expiry and the client place, so a well-formed request with a wrong token gets
  // "unauthorized" whatever state the server is in.
  if (!sameSecret(request.token, options_.token)) {
    close = true;
    return refusal("unauthorized");
  }
  if (expired()) {
    close = true;
    return refusal("invitation_expired");
  }
  if (!connection.admitted) {
    // fetch_add returns the old count: of two connections arriving together one sees 0 and is
    // admitted, the other sees 1, takes its increment back and is refused.
    if (clients_.fetch_add(1) != 0) {
      clients_.fetch_sub(1);
      close = true;
      return refusal("busy");
    }
    connection.admitted = true;
  }
  switch (request.op) {
    case AiOp::live:
      return live(connection, false, request.base);
    case AiOp::controls:
      return live(connection, true, std::nullopt);
    case AiOp::invoke:
    case AiOp::set_text:
      break;
    case AiOp::other:
      return refusal("outside_scope");
  }
  // An action names the frame it was chosen in; that frame can be acted on once.
  const std::optional<std::string> frame = std::exchange(connection.frame, std::nullopt);
  if (!frame || *frame != request.frame) return refusal("expired_frame");
  if (!options_.act) return refusal("read_only");
  const bool setText = request.op == AiOp::set_text;
  // set_text requires a value and invoke must come without one.
  if (setText != request.valueGiven) return refusal("invalid_action");
  // Points into connection.controls, which must stay unchanged until carryOut returns.
  const Json* control =
      actionTarget(connection.controls, request.id, setText ? "set_text" : "invoke");
  if (control == nullptr) return refusal("invalid_action");
  std::lock_guard<std::mutex> lock(mutex_);
  const auto done = carryOut(*control, request.op, request.value.value_or(std::string()),
                             connection.area, options_.act, *options_.sink);
  if (!done) return refusal(code(done.error()));
  return R"({"ok":true})";
}

std::string AiServer::live(Connection& connection, bool controlsOnly,
                           std::optional<std::uint64_t> base) {
  // Cleared before the capture, so after a failure no action can name the earlier frame.
  connection.frame.reset();
  std::lock_guard<std::mutex> lock(mutex_);
  Captured picture;
  const CaptureFailure failure = source_.capture(picture);
  if (failure != CaptureFailure::none) return refusal(failureCode(failure));
  // Read under the same lock as the capture and with its title, so picture and controls belong
  // together as closely as possible and the source is used by one thread at a time.
  Json controls =
      options_.controls ? options_.controls->controls(picture.side.title) : Json::array();
  // A list over the limit is replaced by an empty one, not shortened.
  if (!controls.is_array() || controls.size() > protocol::kMaxControls) controls = Json::array();
  // The counter belongs to the server and changes under mutex_, so names such as "f7" do not
  // repeat across its connections.
  const std::string frame = "f" + std::to_string(++frames_);
  std::string reply;
  if (controlsOnly) {
    Json window = Json::object();
    window["rect"] = Json::array({picture.side.x, picture.side.y, picture.width, picture.height});
    window["title"] = picture.side.title;
    window["xid"] = picture.side.xid;
    Json message = Json::object();
    message["controls"] = controls;
    message["controls_only"] = true;
    message["frame"] = frame;
    message["ok"] = true;
    message["window"] = std::move(window);
    reply = json::write(message);
  } else {
    FrameSide side = picture.side;
    side.controls = json::write(controls);
    // A ready-made JSON member, for example "frame":"f7"; the name is a letter and digits, so it
    // needs no escaping.
    side.extra = R"("frame":")" + frame + '"';
    const RgbPicture rgb{picture.rgb, picture.width, picture.height};
    if (!connection.writer.write(rgb, base, side, reply)) return refusal("window_unavailable");
  }
  // Stored only once the reply has been built. The three values describe the same capture:
  // carryOut subtracts this area's origin from the rects in these controls.
  connection.frame = frame;
  connection.controls = std::move(controls);
  connection.area = {picture.side.x, picture.side.y, picture.width, picture.height};
  return reply;
}

}  // namespace host
