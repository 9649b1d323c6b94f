// The loopback HTTP form of the sharing host: POST "/frame" with the token in "X-Orvix"
// and {"op":"live","base":...} as the body; the frame message is the response body (no
// line feed). All HTTP requests share one receiver state, as the form has no connection
// of its own. Connections are kept alive unless the client asks to close.
#include <algorithm>
#include <cctype>
#include <charconv>

#include "standin/http_head.h"
#include "standin/share_host.h"
#include "standin/share_host_parts.h"

namespace standin {

namespace {

// This bounds the wait for the empty line, not the buffer: fill_head looks for the line first, so
// a head that arrives together with a large body is still found.
constexpr std::size_t kHeadLimit = 16 * 1024;
constexpr std::size_t kBodyLimit = 64 * 1024;

bool same_text(std::string_view a, std::string_view b) {
  // The casts matter because tolower is undefined for negative char values.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Reads until `buffer` holds `want` bytes; false at the end of the stream or on an error.
bool fill(net::Channel& channel, std::string& buffer, std::size_t want) {
  std::uint8_t chunk[16 * 1024];
  // A read may bring more than was asked for. The surplus stays in the buffer as the start of the
  // body or of the next request.
  while (buffer.size() < want) {
    const net::Result<std::size_t> got = channel.read(chunk);
    if (!got || got.value() == 0) return false;
    buffer.append(reinterpret_cast<const char*>(chunk), got.value());
  }
  return true;
}

// Reads until `buffer` holds an empty line; its position, or npos.
std::size_t fill_head(net::Channel& channel, std::string& buffer) {
  for (;;) {
    const std::size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) return end;
    // Asking for one byte more than is held means "wait for whatever comes next", after which the
    // search runs again.
    if (buffer.size() > kHeadLimit || !fill(channel, buffer, buffer.size() + 1))
      return std::string::npos;
  }
}

}  // namespace

// Each turn of the loop reads one whole request without the mutex, checks it and builds the reply
// with the mutex held, and then sends without it, so a slow client does not hold up the host's
// other connections.
void ShareHost::serve_http(host::TcpConnection& connection) {
  std::string buffer;
  const auto respond = [&](int status, std::string_view body, std::string_view extra = {}) {
    return share::send(connection, http_response(status, body, extra));
  };
  for (;;) {
    const std::size_t end = fill_head(connection, buffer);
    if (end == std::string::npos) {
      // The size tells the two failures apart: when the stream ends, nothing was added and the
      // buffer is still within the limit.
      if (buffer.size() > kHeadLimit) {
        {
          std::lock_guard<std::mutex> lock(mutex_);
          violation("HTTP request head over 16 KiB");
        }
        respond(431, {});
      }
      return;
    }
    const std::optional<HttpHead> head = parse_http_head(std::string_view(buffer).substr(0, end));
    std::size_t length = 0;
    // This points into head, which therefore has to outlive its use.
    const std::string* length_text = head ? head->field("content-length") : nullptr;
    std::string problem;
    int status = 400;
    if (!head) {
      problem = "HTTP request head is malformed";
    } else if (length_text == nullptr || head->count("content-length") != 1 ||
               head->field("transfer-encoding") != nullptr) {
      problem = "HTTP request without one Content-Length";
      status = 411;
    } else {
      const char* first = length_text->data();
      const char* last = first + length_text->size();
      const auto [ptr, ec] = std::from_chars(first, last, length);
      // Comparing ptr with last refuses trailing text such as "12abc", and ec catches signs, empty
      // text and overflow. A length of 65536 passes; 65537 gets 413.
      if (ec != std::errc() || ptr != last || length > kBodyLimit) {
        problem = "HTTP request with a bad or too large Content-Length";
        status = 413;
      }
    }
    if (!problem.empty()) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        // Only the head is recorded, since without a usable length the end of the body is unknown.
        // For the same reason the connection cannot go on to another request.
        record(ShareChannel::http, buffer.substr(0, end + 4));
        violation(std::move(problem));
      }
      respond(status, {});
      return;
    }
    if (!fill(connection, buffer, end + 4 + length)) return;
    // The request is a copy, so the body view into it survives the erase below. With the empty
    // line found at 120 and a length of 30, it takes 154 bytes, and anything after them waits for
    // the next turn.
    std::string request = buffer.substr(0, end + 4 + length);
    const std::string_view body = std::string_view(request).substr(end + 4);
    buffer.erase(0, end + 4 + length);

    std::unique_lock<std::mutex> lock(mutex_);
    // The host may have begun to stop while this thread was waiting for bytes.
    if (stopping_) return;
    record(ShareChannel::http, request);
    // The fault is taken before the request is checked, from the same queue that frame requests on
    // the line protocols use.
    ShareFault fault = next_fault(frame_faults_);
    const std::string* host = head->field("host");
    const std::string* type = head->field("content-type");
    const std::string* key = head->field("x-orvix");
    const std::string* conn = head->field("connection");
    const bool keep_alive = conn == nullptr || !same_text(*conn, "close");
    std::optional<std::uint64_t> base;
    // The order decides the status when several things are wrong: a GET for another path gets 405,
    // not 404. The body check comes last and keeps the initial 400.
    if (head->method != "POST") {
      problem = "HTTP method is not POST", status = 405;
    } else if (head->target != "/frame") {
      problem = "HTTP request target is not \"/frame\" (no query, no proxy form)", status = 404;
    } else if (head->version != "HTTP/1.1" || host == nullptr || head->count("host") != 1) {
      problem = "HTTP request is not HTTP/1.1 with one Host", status = 400;
    } else if (key == nullptr || head->count("x-orvix") != 1) {
      problem = "HTTP request without one X-Orvix header", status = 401;
    } else if (type == nullptr || !is_json_utf8(*type)) {
      problem = "HTTP request body is not JSON in UTF-8 by its Content-Type", status = 415;
    } else {
      problem = ::host::requests::check_http_body(body, base);
    }
    if (!problem.empty()) {
      violation(std::move(problem));
      lock.unlock();
      respond(status, status == 401 ? share::error_reply("unauthorized") : std::string());
      return;
    }
    // A well-formed request with a wrong token is not a violation, and the connection may carry
    // on, unlike after the problems above.
    if (!share::same_hex(*key, token_)) {
      lock.unlock();
      if (!respond(401, share::error_reply("unauthorized")) || !keep_alive) return;
      continue;
    }
    if (!wait(lock, fault.delay)) return;
    std::string reply;
    using Kind = ShareFault::Kind;
    // These faults send no frame, so none is built: frame_reply would move the shared session to a
    // seq the client never saw and change the lane grants.
    if (fault.kind != Kind::error && fault.kind != Kind::raw && fault.kind != Kind::close &&
        fault.kind != Kind::silence && fault.kind != Kind::http_status) {
      // The null input means that no resolution change is applied and the reply has no "inputOk".
      reply = frame_reply(*http_session_, base, nlohmann::ordered_json(), fault);
    }
    const std::uint16_t port = http_->port();
    lock.unlock();

    bool sent = true;
    switch (fault.kind) {
      case Kind::close:
        connection.close();
        return;
      case Kind::silence:
        drain(connection);
        return;
      case Kind::http_status: {
        // A redirect status points back at this same endpoint; other statuses get no Location.
        const bool redirect = fault.status >= 300 && fault.status < 400;
        const std::string location =
            redirect ? "Location: http://127.0.0.1:" + std::to_string(port) + "/frame\r\n"
                     : std::string();
        sent = respond(fault.status, {}, location);
        break;
      }
      case Kind::raw:
        sent = respond(200, fault.bytes ? *fault.bytes : std::string());
        break;
      case Kind::error:
        sent = respond(200, share::error_reply(fault.code));
        break;
      case Kind::padded:
        sent = respond(200, share::pad_to(std::move(reply), fault.size));
        break;
      case Kind::oversized_line:
        // One byte over the limit is the smallest body that a receiver has to refuse for its size.
        sent = respond(200, share::pad_to(std::move(reply), share::kFrameReplyLimit + 1));
        break;
      case Kind::cut_line: {
        const std::string whole = http_response(200, reply);
        // Only the body is cut: of a 1000-byte reply the last 500 bytes are held back, while the
        // head goes out whole.
        share::send(connection, std::string_view(whole).substr(0, whole.size() - reply.size() / 2));
        connection.close();
        return;
      }
      case Kind::none:
      case Kind::merge:
      case Kind::corrupt_digest:
      // Trailing bytes have no form of their own here, so the reply goes out as it is. Merge and
      // corrupt_digest were already applied in frame_reply.
      case Kind::trailing_bytes:
        sent = respond(200, reply);
        break;
    }
    if (!sent || !keep_alive) return;
  }
}

}  // namespace standin
