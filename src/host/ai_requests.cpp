/*
 * Parses one request line into an AiRequest and checks the text an action may type. readAiRequest
 * reads op and token first, then only the fields that op uses; it returns either the request or an
 * error code. Whether the token is right or the action makes sense is left to the caller.
 */
#include "host/ai_requests.h"

#include <nlohmann/json.hpp>

#include "json/reader.h"

namespace host {

namespace {

using Json = nlohmann::json;

// The pointer refers into `object` and is valid only while that object lives unchanged; a missing
// key and a non-text value both give null.
const std::string* textAt(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

}  // namespace

std::variant<AiRequest, std::string_view> readAiRequest(std::string_view line) {
  constexpr std::string_view kInvalid = "invalid_request";
  const std::optional<Json> parsed = json::read_value(line);
  if (!parsed || !parsed->is_object()) return kInvalid;
  const Json& object = *parsed;
  const std::string* op = textAt(object, "op");
  if (op == nullptr) return kInvalid;
  AiRequest request;
  if (const std::string* token = textAt(object, "token")) request.token = *token;
  if (*op == "live") {
    const auto only = object.find("controls_only");
    request.op = only != object.end() && *only == true ? AiOp::controls : AiOp::live;
    for (const auto& [key, out] :
         {std::pair{"base", &request.base}, std::pair{"control_base", &request.controlBase}}) {
      const auto it = object.find(key);
      // Null, negative, fractional or text values are not errors here: they leave the optional
      // empty, as if the key were absent.
      if (it != object.end() && it->is_number_unsigned()) *out = it->get<std::uint64_t>();
    }
    return request;
  }
  // An unknown op still returns with its token, so the caller can check that before it refuses the
  // op.
  if (*op != "invoke" && *op != "set_text") return request;
  request.op = *op == "invoke" ? AiOp::invoke : AiOp::set_text;
  const std::string* frame = textAt(object, "frame");
  const std::string* id = textAt(object, "id");
  if (frame == nullptr || id == nullptr) return kInvalid;
  request.frame = *frame;
  request.id = *id;
  const auto value = object.find("value");
  if (value != object.end() && !value->is_null()) {
    if (!value->is_string()) return kInvalid;
    request.value = value->get<std::string>();
    request.valueGiven = true;
  }
  return request;
}

bool aiTextAllowed(std::string_view text) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++chars) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = c < 0x80         ? 1
                               : (c >> 5) == 6  ? 2
                               : (c >> 4) == 14 ? 3
                               : (c >> 3) == 30 ? 4
                                                : 0;
    if (length == 0 || i + length > text.size()) return false;
    // Keeps the payload bits of the first byte: 0x7F >> 3 is 0x0F, so E2 82 AC starts with 2, then
    // becomes 0x82 and finally 0x20AC.
    char32_t cp = length == 1 ? c : c & (0x7Fu >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3Fu);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    // Rejects overlong forms by the least code point for each length: C0 80 decodes to 0, below
    // the 0x80 that two bytes require. Surrogates and values above U+10FFFF are refused too.
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) return false;
    i += length;
  }
  return chars >= 1 && chars <= kMaxAiTextChars;
}

}  // namespace host
