// The line protocols of the sharing host: frame requests over plain TCP, direct TLS and
// the relay, and, on TLS connections, the input lane and the password login. The first
// request's "op" decides what a TLS connection carries for the rest of its life.
#include <string_view>

#include "json/writer.h"
#include "net/buffered_reader.h"
#include "standin/share_host.h"
#include "standin/share_host_parts.h"

namespace standin {

using Json = nlohmann::json;

namespace {

// A connection leaves unknown at most once, with its first request, and never changes after that.
enum class Carries { unknown, frames, lane, login };

// The "op" of a request line, or empty when it has none.
std::string op_of(std::string_view line) {
  // With exceptions turned off, bad JSON gives a discarded value, which is not an object and so
  // ends up as an empty op.
  const Json value = Json::parse(line.begin(), line.end(), nullptr, false);
  if (!value.is_object()) return {};
  const auto it = value.find("op");
  return it != value.end() && it->is_string() ? it->get<std::string>() : std::string();
}

Carries carries_of(const std::string& op) {
  if (op == "live") return Carries::frames;
  if (op == "input") return Carries::lane;
  if (op == "login") return Carries::login;
  return Carries::unknown;
}

const char* what_of(Carries c) {
  switch (c) {
    case Carries::frames:
      return "frame";
    case Carries::lane:
      return "lane";
    case Carries::login:
      return "login";
    default:
      return "unknown";
  }
}

}  // namespace

// One request is handled at a time: read a line without the mutex, check it and build the reply
// with the mutex held, release it, then send. The session lives as long as the connection, so each
// receiver has its own base.
void ShareHost::serve_lines(Link& link, Origin origin) {
  FrameSession session;
  // The relay counts as secure because TLS runs over it as well.
  session.context.secure = origin != Origin::loopback;
  Carries carries = Carries::unknown;
  net::BufferedReader reader(link.channel);
  // Needs the lock held and gives it up before sending, so a caller has to return right after it
  // and touch no shared state.
  const auto refuse = [&](std::unique_lock<std::mutex>& lock, std::string what,
                          std::string_view code) {
    violation(std::move(what));
    lock.unlock();
    share::send(link.channel, share::error_reply(code) + "\n");
    link.close();
  };

  for (;;) {
    std::string line;
    const net::Result<std::size_t> read = reader.read_line(line, share::kRequestLineLimit);
    std::unique_lock<std::mutex> lock(mutex_);
    if (stopping_) return;
    if (!read) {
      // Other read errors are taken as an ordinary end of the connection.
      if (read.error().kind == net::ErrorKind::invalid_data) violation("request line is not UTF-8");
      return;
    }
    // A successful read of nothing is the end of the stream. On a TLS or relay connection that
    // never sent a request, it counts as a probe.
    if (line.empty()) {
      if (carries == Carries::unknown && origin != Origin::loopback) ++probes_;
      return;
    }
    if (line.back() != '\n') {
      // A line without its line feed has two causes: below the limit the stream ended early, at
      // the limit the request is too long. Only the second is answered.
      if (line.size() < share::kRequestLineLimit) {
        violation("request line cut short by the end of the stream");
        return;
      }
      refuse(lock, "request line longer than 4096 bytes", "request_too_large");
      return;
    }
    // A client must wait for each reply before it sends again. This sees only bytes the reader
    // already holds, so it catches data that came in along with the line.
    if (reader.buffered() != 0) {
      refuse(lock, "bytes after the request line before its reply", "invalid_request");
      return;
    }
    const std::string_view text(line.data(), line.size() - 1);
    const Carries now = carries_of(op_of(text));
    if (carries == Carries::unknown) {
      // An unknown op leaves the state unknown, and the check further down refuses it. Because
      // this runs only until a kind is set, each connection is counted once.
      carries = now;
      switch (carries) {
        case Carries::frames:
          ++connections_[origin == Origin::relay ? ShareChannel::relay
                         : origin == Origin::tls ? ShareChannel::tls
                                                 : ShareChannel::loopback];
          break;
        case Carries::lane:
          ++connections_[ShareChannel::lane];
          break;
        case Carries::login:
          ++connections_[ShareChannel::login];
          break;
        default:
          break;
      }
    }
    // Recording comes before the refusals below, so refused lines are kept too. A line with an
    // unknown op is recorded only on loopback.
    if (carries == Carries::frames || (carries == Carries::unknown && origin == Origin::loopback)) {
      record(origin == Origin::relay ? ShareChannel::relay
             : origin == Origin::tls ? ShareChannel::tls
                                     : ShareChannel::loopback,
             line);
    } else if (carries == Carries::lane) {
      record(ShareChannel::lane, line);
    } else if (carries == Carries::login) {
      record(ShareChannel::login, line);
    }
    // After a first "live", an "input" request is refused as "a lane request on a frame
    // connection".
    if (now != carries) {
      refuse(lock,
             std::string("a ") + what_of(now) + " request on a " + what_of(carries) + " connection",
             "invalid_request");
      return;
    }
    // Loopback carries frames alone; lane and login need one of the TLS origins.
    if (carries == Carries::unknown || (origin == Origin::loopback && carries != Carries::frames)) {
      refuse(lock, "request with an unknown \"op\" for this connection", "invalid_request");
      return;
    }
    // Only the lane is barred from the relay; a login passes this point.
    if (carries == Carries::lane && origin == Origin::relay) {
      refuse(lock, "input lane opened through the relay", "invalid_request");
      return;
    }

    // The request's own rules, then the reply it gets.
    std::string reply;
    ShareFault fault;
    // The limit follows the kind of connection, so that an oversized_line fault goes just past the
    // right one.
    std::size_t limit = share::kFrameReplyLimit;
    if (carries == Carries::frames) {
      fault = next_fault(frame_faults_);
      ::host::requests::FrameRequest request;
      // The context was filled by frame_reply from this connection's last accepted frame, so what
      // a request may contain depends on the reply before it.
      if (std::string p = ::host::requests::check_frame(text, session.context, request);
          !p.empty()) {
        refuse(lock, std::move(p), "invalid_request");
        return;
      }
      // Letter case is ignored on loopback only; over TLS and the relay the token must match
      // exactly.
      const bool token_ok = origin == Origin::loopback ? share::same_hex(request.token, token_)
                                                       : request.token == token_;
      // A wrong token is no violation, but here it ends the connection, while the HTTP form can
      // keep it open.
      if (!token_ok) {
        lock.unlock();
        share::send(link.channel, share::error_reply("unauthorized") + "\n");
        link.close();
        return;
      }
      if (!wait(lock, fault.delay)) return;
      // A frame that will not be sent must not be built, or the session would move past what the
      // receiver holds. Status faults are not in this list, since on a line connection they send
      // the normal frame.
      if (fault.kind != ShareFault::Kind::error && fault.kind != ShareFault::Kind::raw &&
          fault.kind != ShareFault::Kind::close && fault.kind != ShareFault::Kind::silence) {
        reply = frame_reply(session, request.base, request.input, fault);
      }
    } else if (carries == Carries::lane) {
      limit = share::kLaneReplyLimit;
      fault = next_fault(lane_faults_);
      ::host::requests::LaneRequest request;
      // Positions are checked against the granted frame's size by lane_reply.
      if (std::string p = ::host::requests::check_lane(text, 0, 0, request); !p.empty()) {
        refuse(lock, std::move(p), "invalid_request");
        return;
      }
      if (!wait(lock, fault.delay)) return;
      // Unlike frames, lane and login replies are worked out whatever the fault is, so a wrong
      // password still counts when its reply is then replaced or dropped.
      reply = lane_reply(request);
    } else {
      limit = share::kLoginReplyLimit;
      fault = next_fault(login_faults_);
      std::string password;
      if (std::string p = ::host::requests::check_login(text, password); !p.empty()) {
        // A malformed login gets the same code as a wrong password but does not add to the count
        // of bad logins.
        refuse(lock, std::move(p), "bad_password");
        return;
      }
      if (!wait(lock, fault.delay)) return;
      reply = login_reply(password);
    }
    lock.unlock();

    switch (fault.kind) {
      case ShareFault::Kind::close:
        link.close();
        return;
      case ShareFault::Kind::silence:
        drain(link.channel);
        return;
      case ShareFault::Kind::raw:
        // Raw bytes go out exactly as given, with no line feed added, and the connection then
        // waits for another request.
        if (!fault.bytes || !share::send(link.channel, *fault.bytes)) return;
        continue;
      case ShareFault::Kind::error:
        reply = share::error_reply(fault.code);
        break;
      case ShareFault::Kind::padded:
        reply = share::pad_to(std::move(reply), fault.size);
        break;
      case ShareFault::Kind::oversized_line:
        // The size excludes the line feed: an oversized login reply is 1024 bytes and then LF.
        reply = share::pad_to(std::move(reply), limit + 1);
        break;
      case ShareFault::Kind::cut_line:
        // Half the reply and no line feed: of 100 bytes the receiver gets 50 and then the close.
        share::send(link.channel, std::string_view(reply).substr(0, reply.size() / 2));
        link.close();
        return;
      case ShareFault::Kind::trailing_bytes: {
        // The tail, the line feed and the extra bytes go in one small write, so they
        // arrive together.
        const std::size_t head = reply.size() > 16 ? reply.size() - 16 : 0;
        // For a 300-byte reply this sends 284 bytes, and the second write carries the other 16
        // plus three extra, 19 in all. A reply of 16 bytes or fewer goes entirely in the second
        // write.
        if (!share::send(link.channel, std::string_view(reply).substr(0, head))) return;
        if (!share::send(link.channel, reply.substr(head) + "\n{}")) return;
        continue;
      }
      case ShareFault::Kind::none:
      case ShareFault::Kind::merge:
      case ShareFault::Kind::corrupt_digest:
      case ShareFault::Kind::http_status:
        break;
    }
    // The line feed is added after any padding, so that pad_to works on the bare JSON object.
    reply += '\n';
    if (!share::send(link.channel, reply)) return;
  }
}

}  // namespace standin
