/*
 * Splits an HTTP request head into its request line and header fields, checks a content type, and
 * assembles response text. Field names are stored in lower case, and the lookups compare exactly,
 * so callers must ask for lower-case names. Repeated fields are kept in order: a lookup returns
 * the first, and counting reveals the rest.
 */
#include "standin/http_head.h"

#include "host/http_response.h"

#include <algorithm>
#include <cctype>

namespace standin {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

bool is_token_char(char c) {
  // The character functions are undefined for negative values, which a plain char above 127 can
  // have.
  const auto u = static_cast<unsigned char>(c);
  return std::isalnum(u) != 0 ||
         std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

}  // namespace

// The pointer refers into `fields` and is valid only until that list changes; null means the field
// is absent.
const std::string* HttpHead::field(std::string_view name) const {
  for (const auto& [key, value] : fields) {
    if (key == name) return &value;
  }
  return nullptr;
}

std::size_t HttpHead::count(std::string_view name) const {
  return static_cast<std::size_t>(
      std::count_if(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; }));
}

// Expects the head without its closing line break: a trailing CRLF leaves an empty last line,
// which has no colon and is refused.
std::optional<HttpHead> parse_http_head(std::string_view head) {
  HttpHead out;
  std::size_t eol = head.find("\r\n");
  const std::string_view request_line = head.substr(0, eol);
  const std::size_t sp1 = request_line.find(' ');
  const std::size_t sp2 = sp1 == std::string_view::npos ? sp1 : request_line.find(' ', sp1 + 1);
  // Exactly two spaces are required. In "GET /a HTTP/1.1" they sit at 3 and 6; a third one refuses
  // the request.
  if (sp2 == std::string_view::npos || request_line.find(' ', sp2 + 1) != std::string_view::npos) {
    return std::nullopt;
  }
  out.method = std::string(request_line.substr(0, sp1));
  out.target = std::string(request_line.substr(sp1 + 1, sp2 - sp1 - 1));
  out.version = std::string(request_line.substr(sp2 + 1));
  // The version is stored unchecked and may be empty, so judging it is left to the caller.
  if (out.method.empty() || out.target.empty() ||
      !std::all_of(out.method.begin(), out.method.end(), is_token_char)) {
    return std::nullopt;
  }
  while (eol != std::string_view::npos) {
    const std::size_t start = eol + 2;
    eol = head.find("\r\n", start);
    const std::string_view line =
        head.substr(start, eol == std::string_view::npos ? eol : eol - start);
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, colon);
    // Refuses a space before the colon, as in "Host : x", and a continuation line that begins with
    // a blank.
    if (!std::all_of(name.begin(), name.end(), is_token_char)) return std::nullopt;
    out.fields.emplace_back(lower(name), std::string(trim(line.substr(colon + 1))));
  }
  return out;
}

// The charset must be stated: "application/json" alone gives false, while "Application/JSON;
// Charset=UTF-8" gives true.
bool is_json_utf8(std::string_view content_type) {
  const std::string value = lower(content_type);
  const std::size_t semi = value.find(';');
  if (semi == std::string::npos ||
      trim(std::string_view(value).substr(0, semi)) != "application/json") {
    return false;
  }
  std::string_view params = std::string_view(value).substr(semi + 1);
  while (!params.empty()) {
    const std::size_t next = params.find(';');
    std::string_view param = trim(params.substr(0, next));
    if (param == "charset=utf-8" || param == "charset=\"utf-8\"") return true;
    if (next == std::string_view::npos) break;
    params.remove_prefix(next + 1);
  }
  return false;
}

// `extra` is inserted as is, so every header line in it must end with CRLF. An empty body still
// gets a Content-Length of 0.
std::string http_response(int status, std::string_view body, std::string_view extra) {
  std::string out =
      "HTTP/1.1 " + std::to_string(status) + " " + std::string(host::httpReason(status)) + "\r\n";
  if (!body.empty()) out += "Content-Type: application/json\r\n";
  out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  out += extra;
  out += "\r\n";
  out += body;
  return out;
}

}  // namespace standin
