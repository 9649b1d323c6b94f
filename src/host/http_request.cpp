#include "host/http_request.h"

#include <algorithm>
#include <charconv>

namespace host {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";

// tchar of RFC 9110: the characters a method or a header name may hold.
bool isTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool isToken(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), isTokenChar);
}

// Visible characters and spaces of a header value; no controls (HT aside), no DEL.
bool isFieldValue(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u == '\t' || (u >= 0x20 && u != 0x7f);
  });
}

// A path of visible ASCII starting with '/', no query, no fragment.
bool isPlainPath(std::string_view s) {
  if (s.empty() || s.front() != '/') return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u < 0x7f && c != '?' && c != '#';
  });
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "close" among the comma-separated options of a Connection header.
bool asksToClose(std::string_view value) {
  while (!value.empty()) {
    const std::size_t comma = value.find(',');
    if (equalsIgnoringCase(trimmed(value.substr(0, comma)), "close")) return true;
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

}  // namespace

int httpStatusOf(HttpRefusal refusal) {
  switch (refusal) {
    case HttpRefusal::ok:
      return 200;
    case HttpRefusal::bad_request:
      return 400;
    case HttpRefusal::not_found:
      return 404;
    case HttpRefusal::method_not_allowed:
      return 405;
    case HttpRefusal::length_required:
      return 411;
    case HttpRefusal::payload_too_large:
      return 413;
    case HttpRefusal::expectation_failed:
      return 417;
    case HttpRefusal::header_fields_too_large:
      return 431;
    case HttpRefusal::not_implemented:
      return 501;
    case HttpRefusal::version_not_supported:
      return 505;
  }
  return 500;
}

HttpRequestReader::HttpRequestReader(const std::vector<HttpRoute>& routes, std::size_t max_body)
    : routes_(routes), max_body_(max_body) {}

void HttpRequestReader::next() {
  phase_ = Phase::reading;
  refusal_ = HttpRefusal::ok;
  in_body_ = false;
  head_.clear();
  body_length_ = 0;
  request_ = HttpRequest{};
  method_ = HttpMethod::get;
  has_host_ = has_length_ = has_token_ = false;
}

void HttpRequestReader::refuse(HttpRefusal why) {
  phase_ = Phase::refused;
  refusal_ = why;
  request_ = HttpRequest{};  // the token of a refused request goes with it
}

std::size_t HttpRequestReader::feed(std::string_view bytes) {
  if (phase_ != Phase::reading) return 0;
  std::size_t used = 0;
  if (!in_body_) {
    used = feedHead(bytes);
    if (phase_ != Phase::reading || !in_body_) return used;
    bytes.remove_prefix(used);
  }
  const std::size_t take = std::min(bytes.size(), body_length_ - request_.body.size());
  request_.body.append(bytes.substr(0, take));
  if (request_.body.size() == body_length_) phase_ = Phase::complete;
  return used + take;
}

std::size_t HttpRequestReader::feedHead(std::string_view bytes) {
  // Look for the blank line from a few bytes back, so that one split across two feeds is
  // found too; never hold more than the head's limit.
  const std::size_t before = head_.size();
  const std::size_t room = kMaxHeadBytes - before;
  head_.append(bytes.substr(0, room));
  const std::size_t from = before < 3 ? 0 : before - 3;
  const std::size_t end = head_.find(kHeadEnd, from);
  if (end == std::string::npos) {
    if (head_.size() >= kMaxHeadBytes) refuse(HttpRefusal::header_fields_too_large);
    return head_.size() - before;
  }
  const std::size_t head_size = end + kHeadEnd.size();
  head_.resize(head_size);
  const std::size_t used = head_size - before;
  const HttpRefusal why = parseHead();
  if (why != HttpRefusal::ok) {
    refuse(why);
    return used;
  }
  if (body_length_ == 0) {
    phase_ = Phase::complete;
  } else {
    in_body_ = true;
    request_.body.reserve(body_length_);
  }
  return used;
}

HttpRefusal HttpRequestReader::parseHead() {
  std::string_view rest(head_);
  rest.remove_suffix(2);  // the blank line's CR LF; every line below ends in CR LF
  bool first = true;
  HttpRefusal route_refusal = HttpRefusal::ok;
  while (!rest.empty()) {
    const std::size_t eol = rest.find("\r\n");
    const std::string_view line = rest.substr(0, eol);
    rest.remove_prefix(eol + 2);
    // A lone CR or LF inside a line is refused: it is how requests get smuggled.
    if (line.find_first_of("\r\n") != std::string_view::npos) return HttpRefusal::bad_request;
    if (first) {
      first = false;
      const HttpRefusal why = parseRequestLine(line);
      // A path without a route is only reported once the whole head is known to be sound.
      if (why == HttpRefusal::not_found || why == HttpRefusal::method_not_allowed) {
        route_refusal = why;
      } else if (why != HttpRefusal::ok) {
        return why;
      }
      continue;
    }
    const HttpRefusal why = parseHeader(line);
    if (why != HttpRefusal::ok) return why;
  }
  if (!has_host_) return HttpRefusal::bad_request;
  if (route_refusal != HttpRefusal::ok) return route_refusal;
  if (method_ == HttpMethod::post && !has_length_) return HttpRefusal::length_required;
  if (method_ == HttpMethod::get && body_length_ != 0) return HttpRefusal::bad_request;
  if (body_length_ > max_body_) return HttpRefusal::payload_too_large;
  return HttpRefusal::ok;
}

HttpRefusal HttpRequestReader::parseRequestLine(std::string_view line) {
  const std::size_t sp1 = line.find(' ');
  if (sp1 == std::string_view::npos) return HttpRefusal::bad_request;
  const std::size_t sp2 = line.find(' ', sp1 + 1);
  if (sp2 == std::string_view::npos) return HttpRefusal::bad_request;
  const std::string_view method = line.substr(0, sp1);
  const std::string_view target = line.substr(sp1 + 1, sp2 - sp1 - 1);
  const std::string_view version = line.substr(sp2 + 1);
  if (!isToken(method) || !isPlainPath(target) || version.find(' ') != std::string_view::npos) {
    return HttpRefusal::bad_request;
  }
  if (version != "HTTP/1.1") {
    const bool looks_like_http = version.size() == 8 && version.substr(0, 5) == "HTTP/" &&
                                 version[5] >= '0' && version[5] <= '9' && version[6] == '.' &&
                                 version[7] >= '0' && version[7] <= '9';
    return looks_like_http ? HttpRefusal::version_not_supported : HttpRefusal::bad_request;
  }
  const bool known_method = method == "GET" || method == "POST";
  method_ = method == "POST" ? HttpMethod::post : HttpMethod::get;
  bool path_known = false;
  for (std::size_t i = 0; i < routes_.size(); ++i) {
    if (routes_[i].path != target) continue;
    path_known = true;
    if (known_method && routes_[i].method == method_) {
      request_.route = i;
      return HttpRefusal::ok;
    }
  }
  return path_known ? HttpRefusal::method_not_allowed : HttpRefusal::not_found;
}

HttpRefusal HttpRequestReader::parseHeader(std::string_view line) {
  const std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return HttpRefusal::bad_request;
  const std::string_view name = line.substr(0, colon);  // no space allowed before the colon
  const std::string_view value = trimmed(line.substr(colon + 1));
  if (!isToken(name) || !isFieldValue(value)) return HttpRefusal::bad_request;
  if (equalsIgnoringCase(name, "host")) {
    if (has_host_ || value.empty()) return HttpRefusal::bad_request;
    has_host_ = true;
  } else if (equalsIgnoringCase(name, "content-length")) {
    if (has_length_ || value.empty()) return HttpRefusal::bad_request;
    has_length_ = true;
    if (!std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return HttpRefusal::bad_request;
    }
    // Leading zeros are harmless; a length past what size_t holds is simply too large.
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), body_length_);
    if (ec == std::errc::result_out_of_range) return HttpRefusal::payload_too_large;
    if (ec != std::errc() || end != value.data() + value.size()) return HttpRefusal::bad_request;
  } else if (equalsIgnoringCase(name, "transfer-encoding")) {
    return HttpRefusal::not_implemented;
  } else if (equalsIgnoringCase(name, "expect")) {
    return HttpRefusal::expectation_failed;
  } else if (equalsIgnoringCase(name, "x-orvix")) {
    if (has_token_) return HttpRefusal::bad_request;
    has_token_ = true;
    request_.token.assign(value);
  } else if (equalsIgnoringCase(name, "connection")) {
    if (asksToClose(value)) request_.close = true;
  }
  return HttpRefusal::ok;
}

}  // namespace host
