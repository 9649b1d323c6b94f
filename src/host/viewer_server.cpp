#include "host/viewer_server.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "digest/digest.h"
#include "host/clip_rule.h"
#include "host/same_secret.h"
#include "host/sound_format.h"
#include "host/viewer_requests.h"
#include "host/viewer_slot.h"
#include "json/reader.h"
#include "json/writer.h"
#include "protocol/alpn.h"
#include "protocol/limits.h"

namespace host {

namespace {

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

ServedConnection::Deadline after(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

// Frames a viewer's lane may still name: a lane request made for a frame just replaced is
// carried out, an older one is expired.
constexpr std::size_t kGrantsKept = 4;
constexpr std::size_t kMaxLaneRequestBytes = 4096;

// Overwrites every text in `value` (a login line's password among them).
void wipeTexts(nlohmann::json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    OPENSSL_cleanse(text.data(), text.size());
  }
  if (value.is_structured()) {
    for (auto& member : value) wipeTexts(member);
  }
}

// A first request as read: its "op" (empty when it has none) and, for a well-formed login
// {"op":"login","password":text of 1 to 128 characters}, the password. The line may hold
// a password, so it is read without leaving a copy behind.
struct FirstRequest {
  std::string op;
  std::optional<std::string> password;
  FirstRequest() = default;
  FirstRequest(const FirstRequest&) = delete;
  FirstRequest& operator=(const FirstRequest&) = delete;
  ~FirstRequest() {
    if (password) OPENSSL_cleanse(password->data(), password->size());
  }
};

std::size_t codePoints(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

void readFirst(std::string_view line, FirstRequest& first) {
  std::optional<nlohmann::json> value = json::read_secret_value(line);
  if (!value) return;
  if (value->is_object()) {
    const auto op = value->find("op");
    if (op != value->end() && op->is_string()) first.op = op->get<std::string>();
    const auto password = value->find("password");
    if (first.op == "login" && value->size() == 2 && password != value->end() &&
        password->is_string()) {
      const auto& text = password->get_ref<const std::string&>();
      const std::size_t n = codePoints(text);
      if (n >= 1 && n <= 128) {
        first.password.emplace();
        first.password->reserve(text.size());
        first.password->assign(text);
      }
    }
  }
  wipeTexts(*value);
}

// Reads one whole request line (without its line feed) into `line`; false when the stream
// ended, or after refusing a line that is too long, cut short or followed by more bytes.
bool readRequest(net::Channel& channel, net::BufferedReader& reader, std::string& line,
                 std::size_t limit) {
  line.clear();
  const net::Result<std::size_t> read = reader.read_line(line, limit);
  if (!read || read.value() == 0) return false;
  if (line.back() != '\n') {
    refuse(channel, line.size() >= limit ? "request_too_large" : "invalid_request");
    return false;
  }
  // One request at a time: bytes behind the line mean the viewer is out of step.
  if (reader.buffered() > 0) {
    refuse(channel, "invalid_request");
    return false;
  }
  line.pop_back();
  return true;
}

}  // namespace

std::string newToken() {
  std::array<std::uint8_t, 32> bytes{};
  if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
  return digest::to_hex(bytes);
}

std::unique_ptr<ViewerServer> ViewerServer::start(ViewerServerOptions options,
                                                  FrameSource& source) {
  if (options.token.size() != 64) return nullptr;
  if (!options.secure || options.sink == nullptr) options.control = false;
  std::unique_ptr<ViewerServer> server(new ViewerServer(std::move(options), source));
  ViewerServer* self = server.get();
  const ViewerServerOptions& o = server->options_;
  if (o.secure) {
    TlsServerOptions tls;
    tls.protocols.assign(protocol::kViewerProtocols.begin(), protocol::kViewerProtocols.end());
    tls.identity = o.identity;
    tls.ipv4 = o.ipv4;
    tls.port = o.port;
    tls.first_read = o.firstRequest;
    if (o.web) tls.protocols.emplace_back(protocol::kBrowserProtocol);
    server->tls_ = TlsServer::start(std::move(tls), [self](TlsServerConnection& c) {
      if (c.negotiated_protocol() == protocol::kBrowserProtocol) {
        self->serveBrowser(c);
      } else {
        self->serve(c, true);
      }
    });
    if (!server->tls_) return nullptr;
  } else {
    server->listener_ = TcpListener::start([self](TcpConnection& c) { self->serve(c, false); },
                                           o.ipv4, o.port, {.pendingReads = o.firstRequest});
    if (!server->listener_) return nullptr;
  }
  return server;
}

ViewerServer::~ViewerServer() { stop(); }

std::uint16_t ViewerServer::port() const {
  return tls_ ? tls_->port() : listener_ ? listener_->port() : 0;
}

std::string ViewerServer::pin() const { return tls_ ? tls_->pin() : std::string(); }

void ViewerServer::stop() {
  std::unique_ptr<TcpListener> listener;
  std::unique_ptr<TlsServer> tls;
  {
    std::lock_guard<std::mutex> lock(listenerMutex_);
    listener = std::move(listener_);
    tls = std::move(tls_);
  }
  listener.reset();  // closes every connection and joins their threads
  tls.reset();
}

void ViewerServer::serve(ServedConnection& channel, bool secure) {
  // Pending until the first request shows the peer belongs; the listener's deadline bounds
  // the wait for it.
  net::BufferedReader reader(channel);
  std::string line;
  // Room for the whole line at once: a growing text would leave parts of a password behind.
  line.reserve(protocol::kMaxViewerRequestBytes + 1);
  if (!readRequest(channel, reader, line, protocol::kMaxViewerRequestBytes)) {
    reader.wipe();
    OPENSSL_cleanse(line.data(), line.size());
    return;
  }
  FirstRequest first;
  readFirst(line, first);
  if (secure && options_.login && first.op == "login") {
    reader.wipe();
    OPENSSL_cleanse(line.data(), line.size());
    serveLogin(channel, first.password);
    return;
  }
  if (secure && options_.control && first.op == "input") {
    serveLane(channel, reader, std::move(line));
    return;
  }
  serveFrames(channel, reader, std::move(line), secure);
}

ViewerServer::Applied ViewerServer::replayAll(Lane& viewer, const nlohmann::json& entries,
                                              const ShareArea& area) {
  std::lock_guard<std::mutex> lock(inputMutex_);
  if (viewer.gone) return Applied::refused;
  std::optional<std::uint64_t> displaced;
  if (!seat_.take(viewer.id, std::chrono::steady_clock::now(), displaced)) return Applied::busy;
  if (displaced) {
    // Control passes on: what the idle viewer left pressed is let go first.
    for (const std::shared_ptr<Lane>& other : lanes_) {
      if (other->id == *displaced) other->held->releaseAll();
    }
  }
  for (const nlohmann::json& entry : entries) {
    if (!replay(entry, area, options_.control, *viewer.held, source_.inputScope())) {
      return Applied::refused;
    }
  }
  return Applied::applied;
}

bool ViewerServer::clipEntry(const nlohmann::json& entry, std::string& reply) {
  ShareClipboard* clip = options_.clipboard;
  if (entry.at("kind") == "clipWrite") {
    const auto& text = entry.at("text").get_ref<const std::string&>();
    return crossingClipText(text) && clip->set(text);
  }
  reply = clipMember("clipText");
  return true;  // an empty clipboard is an answer too
}

std::string ViewerServer::clipMember(std::string_view name) {
  const std::optional<std::string> text = options_.clipboard->read();
  if (!text || !crossingClipText(*text)) return {};
  std::string member = "\"";
  member += name;
  member += "\":";
  json::write_text(*text, member);
  return member;
}

void ViewerServer::serveFrames(ServedConnection& channel, net::BufferedReader& reader,
                               std::string line, bool secure) {
  // The places of a viewer, taken once its first request has passed; frame and lane
  // connections together, and frame connections alone.
  std::optional<ViewerSlot> connection;
  std::optional<ViewerSlot> slot;
  FrameWriter writer;
  requests::FrameContext context;
  context.secure = secure;
  // This viewer's lane: its own token, and the frames it granted.
  std::shared_ptr<Lane> lane;
  // However the viewer leaves (and when the share stops, which ends every connection),
  // nothing it pressed stays down and control is free for the next one.
  struct LaneRelease {
    ViewerServer& server;
    const std::shared_ptr<Lane>& lane;
    ~LaneRelease() {
      if (!lane) return;
      std::lock_guard<std::mutex> lock(server.inputMutex_);
      lane->gone = true;
      lane->held->releaseAll();
      server.seat_.leave(lane->id);
      std::erase(server.lanes_, lane);
    }
  } release{*this, lane};

  ShareArea area;                           // where the last frame was on the screen
  std::optional<std::uint32_t> cursorSent;  // the serial of the shape this viewer has
  // The clipboard: whether the last frame offered it, and the copies this viewer was told of.
  bool clipShown = false;
  std::optional<std::uint64_t> soundAt;  // this viewer's place in the captured sound
  std::uint64_t copiesSeen = options_.clipboard ? options_.clipboard->copies() : 0;
  Captured picture;
  std::string reply;
  bool first = true;
  for (;;) {
    if (!first) {
      channel.read_deadline(after(options_.idle));
      if (!readRequest(channel, reader, line, protocol::kMaxViewerRequestBytes)) return;
    }
    requests::FrameRequest request;
    if (!requests::check_frame(line, context, request).empty()) {
      refuse(channel, "invalid_request");
      return;
    }
    if (!sameSecret(request.token, options_.token)) {
      refuse(channel, "unauthorized");
      return;
    }
    if (first) {
      connection.emplace(connections_, 2 * options_.maxViewers);
      slot.emplace(viewers_, options_.maxViewers);
      if (!connection->taken() || !slot->taken()) {
        refuse(channel, "busy");
        return;
      }
      channel.settle();
      if (options_.control) {
        lane = std::make_shared<Lane>();
        lane->token = newToken();
        lane->held = std::make_unique<HeldInput>(*options_.sink);
        if (lane->token.empty()) {
          refuse(channel, "capture_failed");
          return;
        }
        std::lock_guard<std::mutex> lock(inputMutex_);
        lane->id = ++viewersSeen_;
        lanes_.push_back(lane);
      }
    }
    first = false;
    // Input for the frame on the viewer's screen, before the picture that shows its effect.
    std::string inputOk;
    if (request.input.is_array()) {
      std::string clipText;
      const nlohmann::json& entry = request.input.front();
      const bool clip = entry.at("kind") == "clipWrite" || entry.at("kind") == "clipRead";
      const bool ok = clip ? clipShown && clipEntry(entry, clipText)
                           : replayAll(*lane, request.input, area) == Applied::applied;
      inputOk = ok ? R"("inputOk":true)" : R"("inputOk":false)";
      if (!clipText.empty()) inputOk += ',' + clipText;
    }
    CaptureFailure failure;
    {
      std::lock_guard<std::mutex> lock(captureMutex_);
      failure = source_.capture(picture);
    }
    if (failure != CaptureFailure::none) {
      if (!refuse(channel, code(failure))) return;
      continue;
    }
    const RgbPicture rgb = picture.picture();
    const bool grantsLane = lane && picture.desktop;
    FrameSide side = picture.side;
    const auto add = [&side](std::string_view member) {
      if (member.empty()) return;
      if (!side.extra.empty()) side.extra += ',';
      side.extra += member;
    };
    if (picture.desktop) add(R"("desktop":true)");
    const bool newCursor = !picture.cursor.empty() && cursorSent != picture.cursorSerial;
    if (newCursor) add(R"("cursor":)" + picture.cursor);
    if (options_.control) add(R"("control":true)");
    if (grantsLane) add(R"("instant":true,"inputLane":")" + lane->token + '"');
    const bool soundNow =
        secure && options_.sound != nullptr && picture.desktop && options_.sound->offered();
    if (soundNow) {
      // Muted viewers get no samples, and start from the newest ones when they unmute.
      SampleRing& ring = options_.sound->ring();
      if (!soundAt || !request.sound) soundAt = ring.end();
      add(R"("soundModes":true)");
      add(soundMember(request.sound ? ring.read(*soundAt, kMaxFrameSamples)
                                    : std::vector<std::int16_t>{}));
    }
    const bool clipNow = options_.control && options_.clipboard != nullptr && picture.desktop &&
                         options_.clipboard->offered();
    if (clipNow) {
      add(R"("copyOut":true,"clipboard":true)");
      const std::uint64_t copies = options_.clipboard->copies();
      if (request.follow && copies != copiesSeen) {
        copiesSeen = copies;
        add(clipMember("copied"));
      }
    }
    add(inputOk);
    if (!writer.write(rgb, request.base, side, reply)) {
      if (!refuse(channel, "capture_failed")) return;
      continue;
    }
    if (newCursor) cursorSent = picture.cursorSerial;
    context.has_frame = true;
    context.last_seq = writer.seq();
    context.width = picture.width;
    context.height = picture.height;
    context.control = options_.control;
    context.follow = clipNow;
    context.sound = soundNow;
    clipShown = clipNow;
    area = {picture.side.x, picture.side.y, picture.width, picture.height};
    if (lane) {
      std::lock_guard<std::mutex> lock(inputMutex_);
      if (grantsLane) {
        lane->grants.push_back({writer.seq(), area});
        while (lane->grants.size() > kGrantsKept) lane->grants.pop_front();
      } else {
        lane->grants.clear();
      }
    }
    if (!sendLine(channel, reply)) return;
  }
}

void ViewerServer::serveLane(ServedConnection& channel, net::BufferedReader& reader,
                             std::string line) {
  std::optional<ViewerSlot> connection;  // taken once the lane token is known
  bool first = true;
  for (;;) {
    if (!first) {
      channel.read_deadline(after(options_.idle));
      if (!readRequest(channel, reader, line, kMaxLaneRequestBytes)) return;
    }
    first = false;
    requests::LaneRequest request;
    if (!requests::check_lane(line, 0, 0, request).empty()) {
      refuse(channel, "invalid_request");
      return;
    }
    // The viewer whose token this is, and the frame its input was made for.
    std::optional<Grant> grant;
    std::shared_ptr<Lane> viewer;
    {
      std::lock_guard<std::mutex> lock(inputMutex_);
      for (const std::shared_ptr<Lane>& lane : lanes_) {
        if (!sameSecret(request.token, lane->token)) continue;
        viewer = lane;
        const auto it = std::find_if(lane->grants.begin(), lane->grants.end(),
                                     [&](const Grant& g) { return g.seq == request.base; });
        if (it != lane->grants.end()) grant = *it;
      }
    }
    if (!viewer) {
      refuse(channel, "unauthorized");
      return;
    }
    if (!connection) {
      connection.emplace(connections_, 2 * options_.maxViewers);
      if (!connection->taken()) {
        refuse(channel, "busy");
        return;
      }
      channel.settle();
    }
    if (!grant) {
      if (!refuse(channel, "expired_frame")) return;
      continue;
    }
    if (!requests::check_entries(request.input, true, grant->area.width, grant->area.height)
             .empty()) {
      refuse(channel, "invalid_request");
      return;
    }
    const Applied applied = replayAll(*viewer, request.input, grant->area);
    if (applied == Applied::busy) {
      if (!refuse(channel, "busy")) return;  // another viewer controls
      continue;
    }
    std::string reply = applied == Applied::applied ? R"({"inputOk":true,"ok":true})"
                                                    : R"({"inputOk":false,"ok":true})";
    if (!sendLine(channel, reply)) return;
  }
}

void ViewerServer::serveLogin(ServedConnection& channel,
                              const std::optional<std::string>& password) {
  const LoginGate::Verdict verdict = password ? options_.login->check(channel.peer(), *password)
                                              : options_.login->refuse(channel.peer());
  if (verdict != LoginGate::Verdict::accepted) {
    refuse(channel, code(verdict));
    return;
  }
  std::string reply = R"({"ok":true,"token":")" + options_.token + R"("})";
  sendLine(channel, reply);
  OPENSSL_cleanse(reply.data(), reply.size());
}

}  // namespace host
