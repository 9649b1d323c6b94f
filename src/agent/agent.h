// One AI session with one invited host: the stream, the session token, the frame decoder
// holding the host's last picture and control list, and the id of the last observed frame.
//
// Every request goes through exchange(), which keeps the session inside what an invited
// agent may ask for, adds the token, writes one JSON line and reads one reply line. Any
// transport failure there closes the session for good: the stream is dropped, the frame
// id cleared and the decoder reset; later exchanges fail with "session closed". Host
// refusals ({"ok": false, ...}) and local refusals are replies, not failures.
//
// Bytes that arrive unasked (before a request is written) mean the host is out of step:
// that too closes the session, so no reply is ever taken for a later request's.
//
// The agent owns its stream and decoder. One caller at a time; blocking, on the caller's
// thread. Each reply line has its own time limits (ReplyLimits), measured on the agent's
// Clock. Failures never carry the token.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "agent/clock.h"
#include "agent/invitation.h"
#include "agent/observation.h"
#include "agent/reply_deadline.h"
#include "decoder/decoder.h"
#include "net/buffered_reader.h"
#include "net/channel.h"
#include "net/io_result.h"
#include "protocol/limits.h"

namespace agent {

inline constexpr std::size_t kReadBufferBytes = 8192;
inline constexpr std::size_t kMaxReplyBytes =
    protocol::kMaxFrameMessageBytes;                   // one reply line, line feed included
inline constexpr std::size_t kMaxRequestBytes = 4096;  // compact request, token included
inline constexpr std::size_t kMaxUntokenedRequestBytes = 8192;
inline constexpr int kObserveAttempts = 3;
inline constexpr Clock::Duration kRetryPause = std::chrono::milliseconds(40);

// A reply line (its line feed included) and the size of the request line that asked for
// it. A local refusal is its compact JSON without a line feed, with request size 0.
struct Reply {
  std::string text;
  std::size_t request_size = 0;
};

// Time limits of one wait, in milliseconds.
struct WaitOptions {
  std::uint64_t timeout_ms = 2000;
  std::uint64_t stable_ms = 0;
};

class Agent {
 public:
  // The invitation from `source`, which must be "--invite-stdin": one line from `reader`.
  static net::Result<Agent> from_source(std::string_view source, net::BufferedReader& reader);
  // A session over an open stream. `clock` serves the retry pauses and the timings and
  // must outlive the agent.
  static Agent with_channel(std::unique_ptr<net::Channel> stream, std::optional<std::string> token,
                            Clock& clock = steady_clock());
  // The invitation's address and port, or nothing when `text` is not an AI invitation.
  static std::optional<SocketAddress> invitation_address(std::string_view text);

  Agent(Agent&&) noexcept;
  Agent& operator=(Agent&&) noexcept;
  ~Agent();

  // One request and its reply; see the header comment.
  net::Result<Reply> exchange(nlohmann::json request);
  // exchange() and a reply that is a JSON object with a boolean "ok".
  net::Result<nlohmann::json> command(nlohmann::json request);

  // The time limits of every later reply line (8 s of silence, and 8 s plus 1 s per MiB
  // in all, unless a test shortens them). No effect on a closed session.
  void set_reply_limits(ReplyLimits limits);

  // Forgets the frame id and the decoder's state: the next observation asks for a full frame.
  void invalidate();
  // invalidate(), then {"observe_required": true, "ok": true}; talks to nobody.
  nlohmann::json release();

  net::Result<nlohmann::json> list_windows();
  net::Result<nlohmann::json> select_window(std::uint32_t xid);
  net::Result<nlohmann::json> focus_window();

  // One action on a control of the observed frame: "invoke" (no value) or "set_text"
  // (a value). The frame id is single use: consumed here whatever the outcome.
  net::Result<nlohmann::json> act(std::string_view frame, std::string_view control_id,
                                  std::string_view op, std::optional<std::string_view> value);

  // The next frame of the window, up to three attempts.
  net::Result<Observation> observe();
  // The window and control list without pixels; host refusals come back as
  // {"error": code, "ok": false}.
  net::Result<nlohmann::json> observe_controls();

  // Checks an expectation object {"name", "role", "region", "stable_ms", "timeout_ms"}:
  // the options, or "invalid_timeout", "invalid_stability" or "invalid_query".
  static std::variant<WaitOptions, std::string_view> wait_options(const nlohmann::json& expect);
  // Waits, without acting, for exactly one enabled control with the expected name (and
  // role, and centre inside the region), stable for "stable_ms" when asked. Outcomes the
  // wait decides are result objects; only observation failures are failures.
  net::Result<nlohmann::json> wait_for(const nlohmann::json& expect);
  // One action, then wait_for() to verify it; the result tells "acknowledged" and
  // "verified" apart and is never a failure.
  nlohmann::json act_and_wait(const nlohmann::json& args);
  // Waits until at least "min_pixels" pixels of a region differ from the picture held at
  // the start.
  net::Result<nlohmann::json> wait_change(const nlohmann::json& args);
  // Cuts a template out of the held picture, observes once more and finds where it is.
  net::Result<nlohmann::json> locate(const nlohmann::json& args);

  const decoder::Decoder& decoder() const { return *decoder_; }
  decoder::Decoder& decoder() { return *decoder_; }
  const std::optional<std::string>& frame_id() const { return frame_id_; }
  // The session came from an invitation (it carries the invitation's token).
  bool invited() const { return token_.has_value(); }
  bool is_open() const { return session_ != nullptr; }
  Clock& clock() const { return *clock_; }

 private:
  struct Session;

  // Keeps observe() from starting a retry once a wait's deadline has been reached, so a
  // wait ends within its time-out plus one reply; held for the length of one wait.
  class RetryCut {
   public:
    RetryCut(Agent& agent, Clock::TimePoint until) : agent_(agent) {
      agent_.retry_until_ = until;
      agent_.retry_cut_ = false;
    }
    ~RetryCut() { agent_.retry_until_.reset(); }
    RetryCut(const RetryCut&) = delete;
    RetryCut& operator=(const RetryCut&) = delete;
    // An observation failed only because its retry would have begun past the deadline.
    bool cut() const { return agent_.retry_cut_; }

   private:
    Agent& agent_;
  };

  Agent(std::unique_ptr<net::Channel> stream, std::optional<std::string> token, Clock& clock);
  net::IoError close_with(net::IoError error);
  // Whether observe() may start another attempt (false once a wait's deadline is reached).
  bool may_retry();

  std::unique_ptr<decoder::Decoder> decoder_;
  std::optional<std::string> token_;
  std::optional<std::string> frame_id_;
  std::unique_ptr<Session> session_;  // absent: closed
  Clock* clock_;
  std::unique_ptr<json::Reader> reply_reader_;      // reads observation replies
  std::shared_ptr<png::StripEncoder> png_encoder_;  // handed to every observation
  std::optional<Clock::TimePoint> retry_until_;     // set by a running wait
  bool retry_cut_ = false;                          // observe() gave up a retry for it
};

}  // namespace agent
