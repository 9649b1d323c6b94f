/*
 * Talks to the host one JSON line at a time and checks each answer before the agent relies on it.
 * exchange carries the bytes and closes the session when the stream can no longer be trusted;
 * command wraps it for plain requests, while observe and observe_controls feed its replies to the
 * decoder. They share the decoder's state and frame_id_: an observation sets the id and act takes
 * it, so an observation backs at most one act call. Refusals mostly travel as ordinary values with
 * "ok" false, but observe turns them into errors.
 */
#include "agent/agent.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "agent/credential_scan.h"
#include "agent/lan.h"
#include "agent/observe_stats.h"
#include "agent/reply_trim.h"
#include "decoder/controls.h"
#include "json/reader.h"
#include "json/writer.h"

namespace agent {

// The stream behind the reply time limits and the read buffer. Held on the heap: the
// reader refers to the deadline, and the deadline to the stream.
struct Agent::Session {
  Session(std::unique_ptr<net::Channel> stream, Clock& clock)
      : channel(std::move(stream)), deadline(*channel, clock), reader(deadline, kReadBufferBytes) {}

  // The declaration order matters: members are built from top to bottom, and the deadline needs
  // the channel, the reader the deadline. They are destroyed in reverse, so no reference outlives
  // its target.
  std::unique_ptr<net::Channel> channel;
  ReplyDeadline deadline;
  net::BufferedReader reader;
};

namespace {

constexpr std::string_view kInviteStdin = "--invite-stdin";
constexpr std::size_t kMaxTextCharacters = 256;
// Replies longer than this do not keep their parse tree once read (it would stand beside the
// decoder's own); shorter ones keep it, saving the next read its allocation.
constexpr std::size_t kKeptTreeBytes = std::size_t{1} << 20;

net::IoError failure(std::string_view message) { return net::IoError::other(std::string(message)); }

net::IoError invalid_reply_json() {
  return {net::ErrorKind::invalid_data, "invalid JSON in remote response"};
}

// A JSON value failed in a way the code here rules out; reported, never thrown on.
net::IoError internal_json_error() { return failure("internal JSON error"); }

// Has the shape of a host's refusal, so callers handle local and remote ones alike.
nlohmann::json refusal(std::string_view code) {
  nlohmann::json reply = nlohmann::json::object();
  reply["error"] = code;
  reply["ok"] = false;
  return reply;
}

// With a token, exchange lets only these three operations out. The requests of list_windows,
// select_window and focus_window therefore end as "outside_scope" without reaching the host.
bool allowed_in_invited_session(const nlohmann::json& request) {
  if (!request.is_object()) return false;
  const auto op = request.find("op");
  if (op == request.end() || !op->is_string()) return false;
  const auto& name = *op->get_ptr<const nlohmann::json::string_t*>();
  return name == "live" || name == "invoke" || name == "set_text";
}

bool is_text(const nlohmann::json& v, std::string_view text) {
  return v.is_string() && *v.get_ptr<const nlohmann::json::string_t*>() == text;
}

// A control of `controls` with this id that is enabled and offers `op`.
bool actionable(const nlohmann::json& controls, std::string_view id, std::string_view op) {
  if (!controls.is_array()) return false;
  for (const nlohmann::json& control : controls) {
    if (!control.is_object()) continue;
    const auto cid = control.find("id");
    const auto enabled = control.find("enabled");
    const auto actions = control.find("actions");
    // A control that fails a test is skipped and the search goes on, so a later one with the same
    // id can still qualify.
    if (cid == control.end() || !is_text(*cid, id)) continue;
    if (enabled == control.end() || !enabled->is_boolean() || !enabled->get<bool>()) continue;
    if (actions == control.end() || !actions->is_array()) continue;
    for (const nlohmann::json& action : *actions) {
      if (is_text(action, op)) return true;
    }
  }
  return false;
}

// set_text's value: 1 to 256 code points of valid UTF-8, none of them a C0 or C1
// control character or DEL.
bool acceptable_text(std::string_view text) {
  std::size_t characters = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0;
    std::size_t length = 0;
    // The smallest code point that needs this length; anything below it is an overlong form. The
    // bytes C0 AF give 0x2F, which is below 0x80, and are refused.
    std::uint32_t min = 0;
    if (lead < 0x80) {
      cp = lead, length = 1, min = 0;
    } else if ((lead & 0xE0) == 0xC0) {
      cp = lead & 0x1Fu, length = 2, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      cp = lead & 0x0Fu, length = 3, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      cp = lead & 0x07u, length = 4, min = 0x10000;
    } else {
      return false;
    }
    // i is below n here, so the subtraction cannot wrap; a sequence cut off by the end of the text
    // is refused before its bytes are read.
    if (n - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    // Tested on the decoded code point, not on bytes: C2 85 decodes to 0x85, a C1 control, and is
    // refused, while C3 85 gives 0xC5 and passes.
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    if (++characters > kMaxTextCharacters) return false;
    i += length;
  }
  return characters > 0;
}

// The codes after which observe asks again following a pause; any other error code from the host
// ends the observation at once.
bool retryable(std::string_view code) {
  return code == "window_moved" || code == "window_unavailable" || code == "unstable_window";
}

// A signed 64-bit integer written without fraction or exponent. The integer literal -0
// is 0; the reader hands it over as a negative zero (so that it is never unsigned).
std::optional<std::int64_t> as_int64(json::Node node) {
  if (!node.present()) return std::nullopt;
  switch (node.element().type()) {
    case simdjson::dom::element_type::INT64:
      return node.element().get_int64().value_unsafe();
    case simdjson::dom::element_type::UINT64: {
      const std::uint64_t v = node.element().get_uint64().value_unsafe();
      // 9223372036854775807 still fits; one more would turn negative in the cast.
      if (v > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
      return static_cast<std::int64_t>(v);
    }
    case simdjson::dom::element_type::DOUBLE: {
      const double v = node.element().get_double().value_unsafe();
      if (v == 0.0 && std::signbit(v)) return 0;
      return std::nullopt;
    }
    default:
      return std::nullopt;
  }
}

// The checks a controls-only snapshot must pass before the agent keeps it.
bool valid_snapshot(json::Node root) {
  const auto frame = root["frame"].as_text();
  if (!frame || frame->empty()) return false;
  const auto controls = root["controls"].as_array();
  if (!controls || controls->size() > decoder::kMaxControls) return false;
  const json::Node window = root["window"];
  const auto xid = window["xid"].as_unsigned();
  if (!xid || *xid == 0 || !window["title"].is_text()) return false;
  const auto rect = window["rect"].as_array();
  // Exactly four numbers, so the loop below cannot write past values.
  if (!rect || rect->size() != 4) return false;
  std::int64_t values[4] = {};
  std::size_t i = 0;
  for (auto item : *rect) {
    const auto v = as_int64(json::Node(item));
    if (!v) return false;
    values[i++] = *v;
  }
  // The first two numbers may be any signed value, even negative; only the last two are bounded.
  // Each is known to be at least 1 before its cast to unsigned.
  return values[2] >= 1 && static_cast<std::uint64_t>(values[2]) <= decoder::kMaxWidth &&
         values[3] >= 1 && static_cast<std::uint64_t>(values[3]) <= decoder::kMaxHeight;
}

}  // namespace

// A null stream gives an agent without a session: requests that pass the local checks then fail
// with "session closed".
Agent::Agent(std::unique_ptr<net::Channel> stream, std::optional<std::string> token, Clock& clock)
    : decoder_(std::make_unique<decoder::Decoder>()),
      token_(std::move(token)),
      session_(stream ? std::make_unique<Session>(std::move(stream), clock) : nullptr),
      clock_(&clock),
      reply_reader_(std::make_unique<json::Reader>()),
      png_encoder_(std::make_shared<png::StripEncoder>()) {}

// Defaulted here and not in the class, because destroying the session pointer needs the complete
// Session type defined above.
Agent::Agent(Agent&&) noexcept = default;
Agent& Agent::operator=(Agent&&) noexcept = default;
Agent::~Agent() = default;

net::Result<Agent> Agent::from_source(std::string_view source, net::BufferedReader& reader) {
  // Any other source is turned down before the reader is touched.
  if (source != kInviteStdin) return failure("use --invite-stdin on Windows");
  net::Result<lan::Connection> connection = lan::connect(reader);
  if (!connection) return connection.error();
  lan::Connection& c = connection.value();
  return with_channel(std::move(c.stream), std::move(c.token));
}

Agent Agent::with_channel(std::unique_ptr<net::Channel> stream, std::optional<std::string> token,
                          Clock& clock) {
  return Agent(std::move(stream), std::move(token), clock);
}

std::optional<SocketAddress> Agent::invitation_address(std::string_view text) {
  const std::optional<Invitation> invitation = lan::parse(text);
  if (!invitation) return std::nullopt;
  return invitation->address;
}

// Without a time limit the answer is always yes. Once the limit is reached, retry_cut_ records
// that time ended the attempts. Callers test it last, so the mark is set only when a retry was
// otherwise due.
bool Agent::may_retry() {
  if (retry_until_ && clock_->now() >= *retry_until_) {
    retry_cut_ = true;
    return false;
  }
  return true;
}

void Agent::set_reply_limits(ReplyLimits limits) {
  if (session_) session_->deadline.set_limits(limits);
}

// Ends the session for good, as nothing here reconnects: later requests fail with "session
// closed". The error is handed back so that callers can return it in one step.
net::IoError Agent::close_with(net::IoError error) {
  session_.reset();
  frame_id_.reset();
  decoder_->reset();
  return error;
}

// Sends one request and returns the raw reply line. Local refusals come back as a Reply too, with
// a request size of 0 because nothing was sent; callers parse them like the host's own, and the
// session stays open.
net::Result<Reply> Agent::exchange(nlohmann::json request) try {
  if (token_) {
    if (!allowed_in_invited_session(request))
      return Reply{json::write(refusal("outside_scope")), 0};
    // Added before the text is written out, so the token counts towards the size limit.
    request["token"] = *token_;
  }
  std::string text = json::write(request);
  // The line feed is added later, hence ">=": with a limit of 10 bytes, 9 bytes of JSON pass and
  // make 10 with it.
  if (text.size() >= (token_ ? kMaxRequestBytes : kMaxUntokenedRequestBytes)) {
    return Reply{json::write(refusal("request_too_large")), 0};
  }
  if (!session_) return close_with(failure("session closed"));
  // One reply per request: bytes that came unasked would be read as this request's reply.
  net::Result<bool> waiting = session_->channel->bytes_waiting();
  if (!waiting) return close_with(waiting.error());
  // Both places are checked: early bytes may already sit in the read buffer, where the channel no
  // longer reports them.
  if (session_->reader.buffered() > 0 || waiting.value()) {
    return close_with({net::ErrorKind::invalid_data, "remote host sent an unrequested reply"});
  }

  text += '\n';
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  // A failed write may have sent part of the line, and a next request would be glued to it, so the
  // session closes.
  if (net::Status s = session_->channel->write_all({bytes, text.size()}); !s) {
    return close_with(s.error());
  }
  if (net::Status s = session_->channel->flush(); !s) return close_with(s.error());

  // Room for the longest reply and the JSON reader's padding, reserved up front: pages
  // never touched cost nothing, so a reply costs what it holds, is never copied as it
  // grows, and can be parsed in place.
  std::string line;
  line.reserve(kMaxReplyBytes + json::kPadding);
  // Started after the flush, so the limits cover the wait for the reply and not the sending.
  session_->deadline.start();
  net::Result<std::size_t> read = session_->reader.read_line(line, kMaxReplyBytes);
  if (!read) return close_with(read.error());
  // Without the final line feed the rest of this reply could be taken for the next one, so the
  // session cannot go on.
  if (line.empty() || line.back() != '\n') {
    return close_with(failure("incomplete or oversized remote message"));
  }
  if (token_ && carries_token(line, *token_)) {
    return close_with(failure("unexpected credential in remote response"));
  }
  return Reply{std::move(line), text.size()};
} catch (const nlohmann::json::exception&) {
  return internal_json_error();
}

// Only an object with a boolean "ok" gets through. A false "ok" is still a value here, not an
// error, so callers must look at it.
net::Result<nlohmann::json> Agent::command(nlohmann::json request) try {
  net::Result<Reply> reply = exchange(std::move(request));
  if (!reply) return reply.error();
  std::optional<nlohmann::json> value = json::read_value(reply.value().text);
  if (!value) return invalid_reply_json();
  if (!value->is_object()) return failure("invalid command response");
  const auto ok = value->find("ok");
  if (ok == value->end() || !ok->is_boolean()) return failure("invalid command response");
  return std::move(*value);
} catch (const nlohmann::json::exception&) {
  return internal_json_error();
}

// Both go together: act needs the id and the decoder's controls to come from the same observation.
void Agent::invalidate() {
  frame_id_.reset();
  decoder_->reset();
}

nlohmann::json Agent::release() {
  invalidate();
  nlohmann::json reply = nlohmann::json::object();
  reply["observe_required"] = true;
  reply["ok"] = true;
  return reply;
}

net::Result<nlohmann::json> Agent::list_windows() {
  return command(nlohmann::json{{"op", "list_windows"}});
}

net::Result<nlohmann::json> Agent::select_window(std::uint32_t xid) {
  // Comes before the check of xid, so even a call refused for xid 0 costs the held frame.
  invalidate();
  if (xid == 0) return refusal("invalid_xid");
  return command(nlohmann::json{{"op", "select_window"}, {"xid", xid}});
}

net::Result<nlohmann::json> Agent::focus_window() {
  invalidate();
  return command(nlohmann::json{{"op", "focus_window"}});
}

net::Result<nlohmann::json> Agent::act(std::string_view frame, std::string_view control_id,
                                       std::string_view op,
                                       std::optional<std::string_view> value) try {
  // The id is taken before any check, so every call spends it, refused or not. A second act on the
  // same frame gets "expired_frame" until a new observation.
  const std::optional<std::string> held = std::exchange(frame_id_, std::nullopt);
  if (!held || *held != frame) return refusal("expired_frame");
  const bool set_text = op == "set_text";
  // set_text must have a value and invoke must not; every other operation fails both halves. An
  // empty value passes here and is refused below as "invalid_text".
  if (!(set_text && value) && !(op == "invoke" && !value)) return refusal("invalid_action");
  if (control_id.empty()) return refusal("invalid_action");
  // Checked against the controls the decoder holds from the last observation, so a disabled or
  // unknown control is refused without asking the host.
  if (!actionable(decoder_->controls(), control_id, op)) return refusal("invalid_action");
  if (set_text && !acceptable_text(*value)) return refusal("invalid_text");

  nlohmann::json request = nlohmann::json::object();
  request["frame"] = frame;
  request["id"] = control_id;
  request["op"] = op;
  request["value"] = value ? nlohmann::json(*value) : nlohmann::json(nullptr);
  return command(std::move(request));
} catch (const nlohmann::json::exception&) {
  return internal_json_error();
}

net::Result<Observation> Agent::observe() try {
  // Dropped first, so a failed observation leaves nothing to act on. The decoder's state stays, as
  // the base the host may build its answer on.
  frame_id_.reset();
  for (int attempt = 1;; ++attempt) {
    // Read anew on each attempt, because a refused frame resets the decoder and the old base no
    // longer holds. A seq of 0 means no frame and is sent as null.
    const std::uint64_t seq = decoder_->seq();
    const nlohmann::json base = seq != 0 ? nlohmann::json(seq) : nlohmann::json(nullptr);
    nlohmann::json request = nlohmann::json::object();
    request["base"] = base;
    request["control_base"] = base;
    request["op"] = "live";

    const Clock::TimePoint start = clock_->now();
    net::Result<Reply> reply = exchange(std::move(request));
    const Clock::Duration elapsed = clock_->now() - start;
    if (!reply) return reply.error();

    std::string& line = reply.value().text;
    const TrimmedReply trimmed = trim_frame_reply(line);
    if (!trimmed.valid) return invalid_reply_json();
    // The reply keeps its spare capacity readable: both readers can skip their copy.
    const bool padded = line.capacity() - line.size() >= json::kPadding;
    json::Element root_element;
    if (!reply_reader_->read(line, root_element, padded)) return invalid_reply_json();
    const json::Node root(root_element);

    if (!root["ok"].is_true()) {
      const std::optional<std::string_view> error = root["error"].as_text();
      const std::string code(error ? *error : "remote_error");
      // The decoder is kept for this retry, since no frame was given to it.
      if (attempt < kObserveAttempts && retryable(code) && may_retry()) {
        clock_->sleep(kRetryPause);
        continue;
      }
      return failure(code);
    }
    if (root["preview"].is_true()) return failure("preview_only");
    const std::optional<std::string_view> frame_text = root["frame"].as_text();
    if (!frame_text || frame_text->empty()) return failure("missing_frame");

    Observation observation;
    // The id is copied and the figures are taken now, because the tree they come from may be
    // released before decoding.
    observation.frame_id = std::string(*frame_text);
    observation.stats = reply_stats(root, base, line.size(), reply.value().request_size, elapsed);
    // A long reply's tree goes before the decoder builds its own: one at a time.
    if (line.size() > kKeptTreeBytes) reply_reader_->release();
    // A reply over the budget never reaches the decoder but is handled like a frame it refused.
    const decoder::Error refused =
        trimmed.over_budget
            ? decoder::Error::input_too_large
            : decoder_->decode_frame(std::string_view(line), true, observation.frame, padded);
    if (refused != decoder::Error::none) {
      // A refused frame leaves no base to build on. After the reset the next attempt starts
      // afresh, at once and without the pause used for window errors.
      decoder_->reset();
      if (attempt < kObserveAttempts && may_retry()) continue;
      return failure(decoder::code(refused));
    }
    observation.png_encoder = png_encoder_;
    add_frame_stats(observation.stats, observation.frame);
    // Set only after the decoder took the frame, so act never meets an id whose controls are not
    // held.
    frame_id_ = observation.frame_id;
    return observation;
  }
} catch (const nlohmann::json::exception&) {
  return internal_json_error();
}

// Fetches window and controls without a picture, in a single attempt. Unlike observe, it hands a
// host's refusal back as a value with "ok" false.
net::Result<nlohmann::json> Agent::observe_controls() try {
  invalidate();
  const Clock::TimePoint start = clock_->now();
  nlohmann::json request = nlohmann::json::object();
  request["controls_only"] = true;
  request["op"] = "live";
  net::Result<Reply> reply = exchange(std::move(request));
  if (!reply) return reply.error();

  std::string& line = reply.value().text;
  if (!trim_controls_reply(line).valid) return invalid_reply_json();
  json::Element root_element;
  if (!reply_reader_->read(line, root_element)) return invalid_reply_json();
  const json::Node root(root_element);
  if (!root["ok"].is_true()) {
    const std::optional<std::string_view> error = root["error"].as_text();
    return refusal(error ? *error : "remote_error");
  }
  // A reply that lacks the mark, carries video or is a preview is not a plain snapshot, and
  // nothing of it is kept.
  if (!root["controls_only"].is_true() || root["video"].present() || root["preview"].is_true()) {
    return refusal("controls_only_unsupported");
  }
  if (!valid_snapshot(root)) return failure("invalid_control_snapshot");

  nlohmann::json window = json::to_value(root["window"].element());
  nlohmann::json controls = json::to_value(root["controls"].element());
  // Can be read without a test, as valid_snapshot has found a non-empty text here.
  const std::string frame(*root["frame"].as_text());
  // Must come before the moves below, which empty both values into the result.
  decoder_->set_snapshot(window, controls);
  frame_id_ = frame;

  nlohmann::json result = nlohmann::json::object();
  result["controls"] = std::move(controls);
  result["frame"] = frame;
  result["ok"] = true;
  result["window"] = std::move(window);
  nlohmann::json stats = nlohmann::json::object();
  stats["bytes"] = line.size();
  stats["kind"] = "controls";
  stats["request"] = reply.value().request_size;
  stats["video_bytes"] = 0;
  // Taken at the end, so it includes parsing and checking; observe times the exchange alone.
  stats["ms"] = milliseconds(clock_->now() - start);
  result["stats"] = std::move(stats);
  return result;
} catch (const nlohmann::json::exception&) {
  return internal_json_error();
}

}  // namespace agent
