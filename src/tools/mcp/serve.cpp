/*
 * Answers JSON-RPC messages one line at a time: serve() reads a line, handle_line() turns it into
 * at most one response, and write_all() sends that before the next line is read. handle_line()
 * parses the text, checks the envelope and the id, and only then looks at the method. Two flags in
 * the session order the handshake: "initialize" must be answered before
 * "notifications/initialized" counts, and the tool methods wait for both. Tool work goes to
 * tools() and call(), whose results are wrapped here with the request's id.
 */
#include "tools/mcp/serve.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <utility>

#include <simdjson.h>
#include <nlohmann/json.hpp>

#include "json/reader.h"
#include "json/writer.h"
#include "net/os_error.h"
#include "tools/mcp/tools.h"

namespace mcp {
namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 4> kProtocolVersions{"2024-11-05", "2025-03-26",
                                                            "2025-06-18", "2025-11-25"};
constexpr std::string_view kLatestProtocolVersion = "2025-11-25";

std::string error_response(const json& id, int code, const char* message) {
  json response = json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = id;
  response["error"] = json::object();
  response["error"]["code"] = code;
  response["error"]["message"] = message;
  return ::json::write(response);
}

std::string result_response(const json& id, json result) {
  json response = json::object();
  response["jsonrpc"] = "2.0";
  response["id"] = id;
  response["result"] = std::move(result);
  return ::json::write(response);
}

// The requested version when it is one this server speaks, else the latest.
std::string_view protocol_version(const json& params) {
  // `params` is null when the request had none, so its shape is checked before the lookup; a
  // version that is not a string also ends at the latest.
  if (params.is_object()) {
    const auto asked = params.find("protocolVersion");
    if (asked != params.end() && asked->is_string()) {
      const std::string& text = asked->get_ref<const std::string&>();
      for (std::string_view known : kProtocolVersions) {
        if (text == known) return known;
      }
    }
  }
  return kLatestProtocolVersion;
}

json initialize_result(const json& params) {
  json result = json::object();
  result["capabilities"]["tools"]["listChanged"] = false;
  result["protocolVersion"] = protocol_version(params);
  result["serverInfo"]["name"] = kServerName;
  result["serverInfo"]["version"] = kServerVersion;
  return result;
}

// On success `text` views the string stored inside `message`, so it must not be used after
// `message` is gone.
bool is_text(const json& message, const char* key, std::string_view* text = nullptr) {
  const auto found = message.find(key);
  if (found == message.end() || !found->is_string()) return false;
  if (text) *text = found->get_ref<const std::string&>();
  return true;
}

// Whether the last top-level "id" of `line` (a JSON object) is written exactly "-0": an
// integer literal, which the reader holds as the double -0 like "-0.0" or "-0e1".
bool id_written_as_minus_zero(std::string_view line) {
  // The parsed value no longer tells "-0" from "-0.0", so the line is parsed a second time to see
  // the literal itself.
  simdjson::ondemand::parser parser;
  const simdjson::padded_string padded(line);
  simdjson::ondemand::document document;
  simdjson::ondemand::object object;
  if (parser.iterate(padded).get(document) != simdjson::SUCCESS ||
      document.get_object().get(object) != simdjson::SUCCESS) {
    return false;
  }
  std::string_view token;
  // The loop runs to the end instead of stopping at the first match, so with duplicate ids the
  // last token is the one compared. Keys are unescaped first, so an "id" spelled with escapes
  // matches too.
  for (auto field : object) {
    std::string_view key;
    if (field.unescaped_key().get(key) != simdjson::SUCCESS) return false;
    if (key == "id" && field.value().raw_json_token().get(token) != simdjson::SUCCESS) {
      return false;
    }
  }
  // A raw token can carry the white space that follows it: `{"id": -0 }` gives "-0 ", which must
  // be trimmed before the comparison.
  while (!token.empty() && (token.back() == ' ' || token.back() == '\t' || token.back() == '\n' ||
                            token.back() == '\r')) {
    token.remove_suffix(1);
  }
  return token == "-0";
}

// The request's id as it is echoed, or nothing when it is not a valid id. Integers from
// -2^63 to 2^64-1 read as integers, anything beyond as a double; "-0" is the integer 0.
std::optional<json> request_id(const json& given, std::string_view line) {
  // Null, booleans, arrays, objects and fractions are not accepted. 1.0 is refused although 1 is
  // valid, because it reads as a double.
  if (given.is_string() || given.is_number_integer()) return given;
  // -0.0 == 0.0 holds, so this cheap test lets both zeros through and keeps the second parse for
  // them alone; "0.0" then fails on its spelling.
  if (given.is_number_float() && given.get<double>() == 0.0 && id_written_as_minus_zero(line)) {
    return json(std::int64_t{0});
  }
  return std::nullopt;
}

// One write may take only part of the bytes, so the rest is sent in further rounds; an interrupted
// call is repeated with the same bytes.
net::Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return net::os_error(errno, "writing standard output failed");
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

}  // namespace

std::optional<std::string> handle_line(Session& session, std::string_view line) {
  static const json kNull;
  const std::optional<json> read = ::json::read_value(line);
  if (!read) return error_response(kNull, -32700, "Parse error");
  const json& message = *read;

  // A batch, or any other non-object, has no "method" and is invalid as a whole.
  std::string_view method;
  std::string_view version;
  if (!message.is_object() || !is_text(message, "method", &method) ||
      !is_text(message, "jsonrpc", &version) || version != "2.0") {
    // The id has not been looked at yet, so this error carries a null id even when the message has
    // a usable one.
    return error_response(kNull, -32600, "Invalid request");
  }
  const auto given_id = message.find("id");
  std::optional<json> id;
  if (given_id != message.end()) {
    id = request_id(*given_id, line);
    if (!id) return error_response(kNull, -32600, "Invalid request");
  }

  // Without an id nothing is answered and no tool runs, even for "tools/call". An early
  // "notifications/initialized" is dropped and must be sent again after the "initialize" response.
  if (!id) {
    if (method == "notifications/initialized" && session.initialize_answered) {
      session.initialized = true;
    }
    return std::nullopt;
  }

  const auto given = message.find("params");
  const json& params = given == message.end() ? kNull : *given;

  if (method == "ping") return result_response(*id, json::object());
  // A second "initialize" skips this branch: it gets -32002 before the session is initialized and
  // -32601 afterwards.
  if (method == "initialize" && !session.initialize_answered) {
    std::string response = result_response(*id, initialize_result(params));
    session.initialize_answered = true;
    return response;
  }
  if (!session.initialized) return error_response(*id, -32002, "Not initialized");
  if (method == "tools/list") return result_response(*id, tools(session.invited));
  if (method == "tools/call") return result_response(*id, call(session.agent, params));
  return error_response(*id, -32601, "Method not found");
}

net::Status serve(agent::Agent agent, net::BufferedReader& input, int output_fd) {
  // The session only refers to `agent`, a parameter that outlives this local.
  Session session(agent);
  std::string line;  // reused from line to line
  for (;;) {
    line.clear();
    net::Result<std::size_t> got = input.read_line(line, kMaxRequestLine);
    if (!got) return got.error();
    if (got.value() == 0) return {};
    // Without its line feed the line was cut off by the end of input or by the limit, so the loop
    // stops instead of parsing a fragment.
    if (line.back() != '\n') return net::IoError::other("incomplete or oversized MCP request");
    std::optional<std::string> response = handle_line(session, line);
    if (!response) continue;
    response->push_back('\n');
    if (net::Status written = write_all(output_fd, *response); !written) return written;
  }
}

}  // namespace mcp
