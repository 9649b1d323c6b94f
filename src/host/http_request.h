// A strict, bounded reader of HTTP/1.1 requests for the share's browser side: pure logic,
// no I/O. The connection owner feeds it the bytes it receives; the reader takes exactly one
// request (it never consumes a byte past that request's body, so pipelined bytes stay with
// the caller until the reply is out), then either names the route and hands over the
// request, or names the status that refuses it.
//
// The rules are narrower than HTTP allows, on purpose: GET and POST only; the request target
// is a path that must equal one of the routes exactly (no query, no absolute form); the head
// (request line and headers) at most 8 KiB; lines end in CR LF; bodies only by
// Content-Length and at most the viewer protocol's request limit; no Transfer-Encoding, no
// Expect, no folded headers; exactly one Host header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class HttpMethod { get, post };

// One path the server answers, with the one method it takes there.
struct HttpRoute {
  HttpMethod method;
  std::string_view path;
};

// The statuses a request can be refused with; ok means none.
enum class HttpRefusal {
  ok,
  bad_request,              // 400: malformed request line, header or length
  not_found,                // 404: no route has this path
  method_not_allowed,       // 405: a route has this path, not with this method
  length_required,          // 411: a POST without Content-Length
  payload_too_large,        // 413: a body above the limit
  header_fields_too_large,  // 431: the head is above 8 KiB
  not_implemented,          // 501: Transfer-Encoding (chunked bodies are not taken)
  expectation_failed,       // 417: an Expect header
  version_not_supported,    // 505: anything but HTTP/1.1
};

// The status number of a refusal (200 for ok).
int httpStatusOf(HttpRefusal refusal);

// What a complete request carries. Header values are kept only for the fields the server
// reads; the token header's value is a secret and is never logged by its users.
struct HttpRequest {
  std::size_t route = 0;  // index into the routes given to the reader
  std::string token;      // the "X-Orvix" header, empty when absent
  std::string body;
  bool close = false;  // "Connection: close" was asked for
};

class HttpRequestReader {
 public:
  static constexpr std::size_t kMaxHeadBytes = 8192;

  enum class Phase { reading, complete, refused };

  // routes must outlive the reader; max_body is the largest body taken.
  HttpRequestReader(const std::vector<HttpRoute>& routes, std::size_t max_body);

  // Takes bytes of the request being read and returns how many it consumed: all of them
  // while reading, fewer when the request completes or is refused inside them (the rest
  // belongs to the next request, or to nobody after a refusal). Consumes nothing once the
  // phase is no longer reading.
  std::size_t feed(std::string_view bytes);

  Phase phase() const { return phase_; }
  HttpRefusal refusal() const { return refusal_; }
  const HttpRequest& request() const { return request_; }

  // Starts over for the next request on the same connection (after a complete one).
  void next();

 private:
  std::size_t feedHead(std::string_view bytes);
  HttpRefusal parseHead();
  HttpRefusal parseRequestLine(std::string_view line);
  HttpRefusal parseHeader(std::string_view line);
  void refuse(HttpRefusal why);

  const std::vector<HttpRoute>& routes_;
  std::size_t max_body_;
  Phase phase_ = Phase::reading;
  HttpRefusal refusal_ = HttpRefusal::ok;
  bool in_body_ = false;
  std::string head_;
  std::size_t body_length_ = 0;
  HttpRequest request_;
  // Per-head facts gathered while the header lines are read.
  HttpMethod method_ = HttpMethod::get;
  bool has_host_ = false;
  bool has_length_ = false;
  bool has_token_ = false;
};

}  // namespace host
