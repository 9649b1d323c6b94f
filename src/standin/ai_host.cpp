/*
 * Plays a host with a scripted window behind a TLS server. For each connection serve() reads a
 * line, records it, takes the next queued fault, lets it delay the answer or change the window,
 * and usually builds the reply through respond(), which hands over to live() or act(). Window,
 * faults and request log are shared by the connections under mutex_; the frame encoder and the
 * current frame id belong to one connection. A client needs a frame id from live() before act()
 * accepts a change.
 */
#include "standin/ai_host.h"
#include "standin/frame_diff.h"

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <span>
#include <string_view>
#include <unordered_map>

#include "host/ai_requests.h"
#include "host/same_secret.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "protocol/limits.h"
#include "standin/frame_encoder.h"

namespace standin {

using Json = nlohmann::json;

namespace {

constexpr std::size_t kRequestLineLimit = 64 * 1024;
constexpr std::size_t kReplyLineLimit = protocol::kMaxFrameMessageBytes;

// Gives two characters per byte, so 32 bytes make a token of 64 characters; only the low eight
// bits of each random number are used.
std::string random_hex(std::size_t bytes) {
  constexpr char kHex[] = "0123456789abcdef";
  std::random_device source;
  std::string text;
  text.reserve(bytes * 2);
  for (std::size_t i = 0; i < bytes; ++i) {
    const auto b = static_cast<unsigned>(source() & 0xFFu);
    text += kHex[b >> 4];
    text += kHex[b & 0xFu];
  }
  return text;
}

std::string error_reply(std::string_view code) {
  Json reply = Json::object();
  reply["error"] = code;
  reply["ok"] = false;
  return json::write(reply);
}

// FNV-1a: a repaint seed that follows a control's new content.
std::uint32_t seed_of(std::string_view text) {
  std::uint32_t h = 2166136261u;
  for (const char c : text) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  return h;
}

// Gives nothing unless the rectangle is four unsigned numbers. JSON values built from signed C++
// ints do not count as unsigned, so a control set that way still works but is not repainted.
std::optional<Rect> rect_of(const Json& control) {
  const auto it = control.find("rect");
  if (it == control.end() || !it->is_array() || it->size() != 4) return std::nullopt;
  for (const Json& v : *it) {
    if (!v.is_number_unsigned()) return std::nullopt;
  }
  return Rect{(*it)[0].get<std::uint32_t>(), (*it)[1].get<std::uint32_t>(),
              (*it)[2].get<std::uint32_t>(), (*it)[3].get<std::uint32_t>()};
}

Json control(std::string id, std::string role, std::string name, bool enabled,
             std::vector<std::string> actions, Rect r) {
  Json c = Json::object();
  c["id"] = std::move(id);
  c["role"] = std::move(role);
  c["name"] = std::move(name);
  c["enabled"] = enabled;
  c["actions"] = std::move(actions);
  c["rect"] = Json::array({r.x, r.y, r.w, r.h});
  return c;
}

Json initial_controls() {
  Json list = Json::array();
  Json field = control("name", "edit", "Name", true, {"set_text"}, {16, 16, 200, 24});
  field["value"] = "";
  list.push_back(std::move(field));
  Json toggle = control("subscribe", "checkbox", "Subscribe", true, {"invoke"}, {16, 56, 120, 20});
  // act() knows a toggle by this boolean; a control without it is treated as a button.
  toggle["checked"] = false;
  list.push_back(std::move(toggle));
  list.push_back(control("submit", "button", "Submit", true, {"invoke"}, {16, 96, 80, 28}));
  list.push_back(control("archive", "button", "Archive", false, {"invoke"}, {112, 96, 80, 28}));
  // With no actions it cannot be a target itself; act() finds it by its id to show which button
  // was pressed.
  list.push_back(control("status", "text", "Ready", true, {}, {16, 140, 240, 20}));
  return list;
}

// Adds no line feed, so callers supply it. The flush sends the text at once, which the trickled
// and two-part replies depend on.
bool write_line(TlsServerConnection& connection, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  return connection.write_all({bytes, text.size()}).ok() && connection.flush().ok();
}

}  // namespace

// What one connection's receiver holds: its frames' base and its current frame id.
struct AiHost::Connection {
  FrameEncoder encoder;
  std::optional<std::string> frame_id;
  std::uint64_t xid = 0;  // the window the encoder's frames describe
  std::string title;
};

// The options are moved into options_ first and the other members read them from there, so
// options_ must stay declared before them.
AiHost::AiHost(AiHostOptions options)
    : options_(std::move(options)),
      token_(random_hex(32)),
      picture_(Picture::screen(options_.width, options_.height, 7)),
      controls_(initial_controls()),
      xid_(options_.xid),
      title_(options_.title) {}

std::unique_ptr<AiHost> AiHost::start(AiHostOptions options) {
  std::unique_ptr<AiHost> host(new AiHost(std::move(options)));
  TlsServerOptions tls;
  if (!host->options_.negotiate_protocol) tls.protocols.clear();
  // The server's threads use this raw pointer. A connection may be served before server_ is
  // assigned, so serve() and what it calls must not use server_.
  AiHost* self = host.get();
  host->server_ =
      TlsServer::start(std::move(tls), [self](TlsServerConnection& c) { self->serve(c); });
  if (!host->server_) return nullptr;
  return host;
}

AiHost::~AiHost() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a thread about to wait in serve() cannot miss the wake-up.
    stopping_ = true;
  }
  wake_.notify_all();
  // Done without the mutex, since the serving threads need it to see stopping_ and return before
  // they are joined.
  server_.reset();
}

std::string AiHost::invitation() const {
  return "orvix+ai://127.0.0.1:" + std::to_string(port()) + "#" + pin() + "." + token_;
}
std::string AiHost::pin() const { return server_->pin(); }
std::uint16_t AiHost::port() const { return server_->port(); }
int AiHost::accepted() const { return server_->accepted(); }

void AiHost::push(AiFault fault) {
  std::lock_guard<std::mutex> lock(mutex_);
  faults_.push_back(std::move(fault));
}

std::vector<std::string> AiHost::requests() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return requests_;
}

Picture AiHost::picture() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return picture_;
}

Json AiHost::controls() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return controls_;
}

void AiHost::set_controls(Json controls) {
  std::lock_guard<std::mutex> lock(mutex_);
  controls_ = std::move(controls);
}

void AiHost::scribble(Rect r, std::uint32_t seed) {
  std::lock_guard<std::mutex> lock(mutex_);
  picture_.scribble(r, seed);
}

// Takes no lock: it is reached from live() with mutex_ already held, and locking again would
// deadlock.
Json AiHost::window() const {
  Json w = Json::object();
  w["rect"] = Json::array({0, 0, picture_.width, picture_.height});
  w["title"] = title_;
  w["xid"] = xid_;
  return w;
}

// The counter is shared by the connections, so no two get the same id. The first is "f1", which
// leaves the "f0" of the cut line never issued.
std::string AiHost::next_frame_id() { return "f" + std::to_string(++frames_); }

void AiHost::serve(TlsServerConnection& stream) {
  Connection connection;
  net::BufferedReader reader(stream);
  for (;;) {
    std::string line;
    const net::Result<std::size_t> read = reader.read_line(line, kRequestLineLimit);
    // An incomplete last line ends the connection and is not recorded.
    if (!read || line.empty() || line.back() != '\n') return;

    // Held from here until the reply is built, so one request sees a consistent window; it is
    // released before the reply is written, so a slow reader does not block other connections.
    std::unique_lock<std::mutex> lock(mutex_);
    requests_.push_back(line);
    AiFault fault;
    if (!faults_.empty()) {
      fault = std::move(faults_.front());
      faults_.pop_front();
    }
    // The wait releases the mutex, so other connections can run meanwhile and take later faults;
    // this one is already off the queue.
    if (fault.delay.count() > 0) wake_.wait_for(lock, fault.delay, [this] { return stopping_; });
    if (fault.change) {
      AiScene scene{picture_, controls_, xid_, title_};
      // Runs with mutex_ held, so the change must work through the scene; calling the host's
      // locking methods, such as picture() or push(), would deadlock.
      fault.change(scene);
    }
    if (stopping_) return;

    std::string reply;
    switch (fault.kind) {
      case AiFault::Kind::close:
        stream.close();
        return;
      case AiFault::Kind::cut_line:
        // The request is not carried out for this fault: the window and the connection's frame id
        // stay as they were.
        lock.unlock();
        write_line(stream, R"({"frame":"f0","ok":true,"video":)");
        stream.close();
        return;
      case AiFault::Kind::oversized_line: {
        lock.unlock();
        const std::string chunk(1 << 20, ' ');
        // Counts the bytes still to send, one more than the limit. With the limit of 41,943,040
        // that is the "{" and then 40 chunks of 1,048,576 spaces.
        std::size_t left = kReplyLineLimit + 1;
        bool ok = write_line(stream, "{");
        for (--left; ok && left > 0; left -= std::min(left, chunk.size())) {
          ok = write_line(stream, std::string_view(chunk).substr(0, std::min(left, chunk.size())));
        }
        stream.close();
        return;
      }
      case AiFault::Kind::raw: {
        const std::shared_ptr<const std::string> raw = fault.line;
        lock.unlock();
        // A missing line ends the connection; otherwise it stays open for the next request, which
        // was not the case for the cut and oversized lines.
        if (!raw || !write_line(stream, *raw)) return;
        continue;
      }
      case AiFault::Kind::error:
        reply = error_reply(fault.code);
        break;
      case AiFault::Kind::trickle: {
        // The request takes full effect before the first byte goes out; only the sending is slow.
        reply = respond(connection, line, fault.kind) + '\n';
        for (const char c : reply) {
          // True only when the host is stopping; running out of time is the normal case and sends
          // the next byte.
          if (wake_.wait_for(lock, fault.pause, [this] { return stopping_; })) return;
          lock.unlock();
          const bool written = write_line(stream, std::string_view(&c, 1));
          lock.lock();
          if (!written) return;
        }
        continue;
      }
      case AiFault::Kind::stray_line:
        reply = respond(connection, line, fault.kind) + '\n';
        lock.unlock();
        // Two writes, so the stray line travels in a record of its own.
        if (!write_line(stream, reply) || !write_line(stream, "{\"ok\":true,\"stray\":true}\n")) {
          return;
        }
        continue;
      case AiFault::Kind::echo_token:
        // The request is not examined, so even one with a wrong token gets this reply.
        reply = R"({"ok":true,"note":")" + token_ + "\"}";
        break;
      case AiFault::Kind::none:
      case AiFault::Kind::preview:
      case AiFault::Kind::corrupt_digest:
        reply = respond(connection, line, fault.kind);
        break;
    }
    lock.unlock();
    reply += '\n';
    if (!write_line(stream, reply)) return;
  }
}

// The handler around the whole body turns a JSON type error into "invalid_request", for example
// when a scripted control has a string as its "enabled". Changes made before the error stay, such
// as a frame id already used up.
std::string AiHost::respond(Connection& connection, const std::string& line,
                            AiFault::Kind kind) try {
  const auto read = host::readAiRequest(line);
  const auto* request = std::get_if<host::AiRequest>(&read);
  if (request == nullptr) return error_reply("invalid_request");
  // Checked before the op, so an unknown op with a wrong token gives "invalid_token", not
  // "outside_scope".
  if (!host::sameSecret(request->token, token_)) return error_reply("invalid_token");
  switch (request->op) {
    case host::AiOp::live:
    case host::AiOp::controls:
      return live(connection, *request, kind);
    case host::AiOp::invoke:
    case host::AiOp::set_text:
      return act(connection, *request);
    case host::AiOp::other:
      break;
  }
  return error_reply("outside_scope");
} catch (const Json::exception&) {
  return error_reply("invalid_request");
}

std::string AiHost::live(Connection& connection, const host::AiRequest& request,
                         AiFault::Kind kind) {
  FrameEncoder& encoder = connection.encoder;
  // Taken before the frame is built, so a failed frame leaves a gap in the numbers.
  const std::string frame_id = next_frame_id();
  if (request.op == host::AiOp::controls) {
    Json reply = Json::object();
    reply["controls"] = controls_;
    reply["controls_only"] = true;
    reply["frame"] = frame_id;
    reply["ok"] = true;
    reply["window"] = window();
    if (kind == AiFault::Kind::preview) reply["preview"] = true;
    // The encoder is left alone, so the picture base stays valid for the next live request, while
    // act() now expects this newer id.
    connection.frame_id = frame_id;
    return json::write(reply);
  }

  // A patch needs both bases to match the encoder's number and the window to have the same size,
  // xid and title. With the encoder at 3, a request with base 2 gets a full frame.
  const bool incremental =
      encoder.seq() != 0 && request.base == encoder.seq() && request.controlBase == request.base &&
      encoder.picture().width == picture_.width && encoder.picture().height == picture_.height &&
      connection.xid == xid_ && connection.title == title_;
  Built built;
  if (incremental) {
    const std::vector<Rect> rects = changed_rects(encoder.picture(), picture_);
    // Equal pictures can still carry a control delta, which is added to either kind of message
    // below.
    built = rects.empty() ? encoder.same() : encoder.patch_lz4(picture_, rects);
    Json upserts;
    std::vector<std::string> removals;
    std::optional<std::vector<std::string>> order;
    if (control_changes(encoder.controls(), controls_, upserts, removals, order)) {
      encoder.add_control_delta(built, upserts, removals, order);
    }
  } else {
    connection.xid = xid_;
    connection.title = title_;
    encoder.set_window(title_, xid_);
    encoder.set_controls(controls_);
    built = encoder.full(picture_);
  }
  if (!built.ok) return error_reply("window_unavailable");
  built.message["frame"] = frame_id;
  if (kind == AiFault::Kind::preview) built.message["preview"] = true;
  if (kind == AiFault::Kind::corrupt_digest) FrameEncoder::corrupt_digest(built.message);
  std::string reply = json::write(built.message);
  // The receiver is taken to accept what it is sent; a base it does not echo next time
  // gets a full frame. Frames it must refuse are never its base.
  if (kind != AiFault::Kind::preview && kind != AiFault::Kind::corrupt_digest) {
    // This makes the frame the base of the next comparison. It moves `built`, so the reply text
    // must be written out before.
    encoder.accept(std::move(built));
  }
  connection.frame_id = frame_id;
  return reply;
}

std::string AiHost::act(Connection& connection, const host::AiRequest& request) {
  // The id is taken out even when the request then fails, so each attempt needs a fresh frame. If
  // "f5" is current, a request with "f4" gets "expired_frame" and uses up "f5" too.
  const std::optional<std::string> held = std::exchange(connection.frame_id, std::nullopt);
  if (!held || request.frame != *held) return error_reply("expired_frame");
  const std::string op = request.op == host::AiOp::set_text ? "set_text" : "invoke";
  const Json id = request.id;
  Json* target = nullptr;
  for (Json& c : controls_) {
    // A disabled control is passed over like an unknown one, so invoking "archive" in the initial
    // form gives "invalid_action".
    if (!c.is_object() || c.value("id", Json(nullptr)) != id || !c.value("enabled", false))
      continue;
    const Json actions = c.value("actions", Json::array());
    if (actions.is_array() &&
        std::find(actions.begin(), actions.end(), Json(op)) != actions.end()) {
      target = &c;
      break;
    }
  }
  if (target == nullptr) return error_reply("invalid_action");

  if (op == "set_text") {
    if (!request.value) return error_reply("invalid_text");
    (*target)["value"] = *request.value;
    // Repainting makes the change visible in pixels as well as in the control list; the seed
    // depends on the text alone, so equal text gives an equal seed.
    if (const auto r = rect_of(*target)) picture_.scribble(*r, seed_of(*request.value));
  } else if (target->contains("checked") && (*target)["checked"].is_boolean()) {
    const bool checked = !(*target)["checked"].get<bool>();
    (*target)["checked"] = checked;
    if (const auto r = rect_of(*target)) picture_.scribble(*r, checked ? 1u : 2u);
  } else {
    // Invoking "submit" sets the status to "Submit pressed". If a script removed the status
    // control, nothing changes and the reply is still ok.
    const std::string label = target->value("name", std::string()) + " pressed";
    for (Json& c : controls_) {
      if (c.is_object() && c.value("id", Json(nullptr)) == "status") {
        c["name"] = label;
        if (const auto r = rect_of(c)) picture_.scribble(*r, seed_of(label));
      }
    }
  }
  return R"({"ok":true})";
}

}  // namespace standin
