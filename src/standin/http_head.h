// The head of one HTTP/1.1 request as the loopback frame server reads it, and the
// responses it writes. Pure functions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace standin {

struct HttpHead {
  std::string method;
  std::string target;
  std::string version;
  // Field names in lower case, values without surrounding white space, in the order sent.
  std::vector<std::pair<std::string, std::string>> fields;

  // The value of the first field of that (lower-case) name, or nothing.
  const std::string* field(std::string_view name) const;
  std::size_t count(std::string_view name) const;
};

// Parses the head before its empty line (`head` ends just before the final CR LF CR LF);
// nothing when the request line or a field line is malformed.
std::optional<HttpHead> parse_http_head(std::string_view head);

// True when a Content-Type value names JSON with the UTF-8 character set
// ("application/json; charset=utf-8", any case, optional white space).
bool is_json_utf8(std::string_view content_type);

// A whole response: status line, Content-Type (when `body` is not empty or `json`),
// Content-Length, the `extra` field lines (each ending CR LF), the empty line and `body`.
std::string http_response(int status, std::string_view body, std::string_view extra = {});

}  // namespace standin
