#include "tools/cli/request_parser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "json/reader.h"

namespace cli {

namespace {

using Json = nlohmann::json;

// The keys that some op of the session reads, at any depth.
constexpr std::array<std::string_view, 19> kRequestKeys = {
    "action", "base",      "control_id", "controls_only", "expect",     "frame",
    "id",     "image",     "min_pixels", "name",          "op",         "region",
    "role",   "stable_ms", "target",     "template",      "timeout_ms", "value",
    "xid"};
constexpr int kMaxUnknownKeys = 3;
constexpr std::size_t kMaxArrayEntries = 5;
constexpr std::size_t kObjectDepth = 1;  // objects at depths 0 and 1 keep members
constexpr std::size_t kArrayDepth = 2;   // arrays at depths 0 to 2 keep entries

bool known_key(std::string_view key) {
  return std::find(kRequestKeys.begin(), kRequestKeys.end(), key) != kRequestKeys.end();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Where a number token stands in the grammar -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
enum Number : int {
  kSign,          // after '-'
  kZero,          // a leading 0
  kInteger,       // integer digits
  kPoint,         // after '.'
  kFraction,      // fraction digits
  kExponentMark,  // after 'e'
  kExponentSign,  // after the exponent's sign
  kExponent,      // exponent digits
};

bool number_may_end(int state) {
  return state == kZero || state == kInteger || state == kFraction || state == kExponent;
}

// The next grammar state after `c`, or -1 when `c` does not continue the token.
int number_step(int state, char c) {
  const bool digit = is_digit(c);
  switch (state) {
    case kSign:
      return c == '0' ? kZero : digit ? kInteger : -1;
    case kZero:
      return c == '.' ? kPoint : (c == 'e' || c == 'E') ? kExponentMark : -1;
    case kInteger:
      return digit ? kInteger : c == '.' ? kPoint : (c == 'e' || c == 'E') ? kExponentMark : -1;
    case kPoint:
      return digit ? kFraction : -1;
    case kFraction:
      return digit ? kFraction : (c == 'e' || c == 'E') ? kExponentMark : -1;
    case kExponentMark:
      return (c == '+' || c == '-') ? kExponentSign : digit ? kExponent : -1;
    case kExponentSign:
    case kExponent:
      return digit ? kExponent : -1;
    default:
      return -1;
  }
}

}  // namespace

RequestParser::RequestParser() { stack_.reserve(json::kMaxDepth); }

void RequestParser::reset() {
  state_ = State::value;
  stack_.clear();
  root_ = Json();
  slot_ = nullptr;
  in_key_ = false;
  keep_text_ = false;
  std::string().swap(text_);
  high_ = 0;
  literal_ = nullptr;
}

std::optional<Json> RequestParser::finish() {
  if (state_ == State::number) {
    if (!number_may_end(number_state_) || !end_number()) state_ = State::failed;
  }
  std::optional<Json> value;
  if (state_ == State::after_value && stack_.empty()) value = std::move(root_);
  reset();
  return value;
}

Json* RequestParser::slot_for_value() {
  if (stack_.empty()) return &root_;
  Frame& top = stack_.back();
  if (top.object) return slot_;  // chosen when its key ended
  if (top.kept == nullptr || top.kept->size() >= kMaxArrayEntries) return nullptr;
  top.kept->push_back(nullptr);
  return &top.kept->back();
}

bool RequestParser::begin_value(char c) {
  if (c == '{' || c == '[') {
    const std::size_t depth = stack_.size();
    if (depth == json::kMaxDepth) return false;
    const bool object = c == '{';
    Json* slot = slot_for_value();
    Json* kept = nullptr;
    if (slot != nullptr) {
      *slot = object ? Json::object() : Json::array();
      if (depth <= (object ? kObjectDepth : kArrayDepth)) kept = slot;
    }
    stack_.push_back(Frame{object, kept});
    state_ = object ? State::first_key : State::first_value;
    return true;
  }
  slot_ = slot_for_value();
  keep_text_ = slot_ != nullptr;
  text_.clear();
  if (c == '"') {
    in_key_ = false;
    state_ = State::string;
    return true;
  }
  if (c == '-' || is_digit(c)) {
    number_state_ = c == '-' ? kSign : c == '0' ? kZero : kInteger;
    if (keep_text_) text_ += c;
    state_ = State::number;
    return true;
  }
  literal_ = c == 't' ? "true" : c == 'f' ? "false" : c == 'n' ? "null" : nullptr;
  if (literal_ == nullptr) return false;
  literal_kind_ = c;
  ++literal_;
  state_ = State::literal;
  return true;
}

bool RequestParser::end_value() {
  state_ = State::after_value;
  return true;
}

bool RequestParser::end_string() {
  if (!in_key_) {
    if (slot_ != nullptr) *slot_ = std::exchange(text_, {});
    return end_value();
  }
  // A key: decide where its value goes.
  Frame& top = stack_.back();
  slot_ = nullptr;
  if (top.kept != nullptr) {
    if (known_key(text_)) {
      slot_ = &(*top.kept)[text_];
    } else if (!top.kept->contains(text_) && top.unknown_keys < kMaxUnknownKeys) {
      (*top.kept)[text_] = 0;
      ++top.unknown_keys;
    }
  }
  text_.clear();
  state_ = State::colon;
  return true;
}

bool RequestParser::end_number() {
  if (slot_ != nullptr) {
    // A token checked against the grammar; the reader gives it its kind and value.
    std::optional<Json> number = json::read_value(text_);
    if (!number) return false;
    *slot_ = std::move(*number);
  }
  text_.clear();
  return end_value();
}

bool RequestParser::close(char c) {
  if (stack_.empty() || stack_.back().object != (c == '}')) return false;
  stack_.pop_back();
  return end_value();
}

void RequestParser::append_code_point(std::uint32_t cp) {
  if (!keep_text_) return;
  if (cp < 0x80) {
    text_ += static_cast<char>(cp);
  } else if (cp < 0x800) {
    text_ += static_cast<char>(0xC0 | (cp >> 6));
    text_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    text_ += static_cast<char>(0xE0 | (cp >> 12));
    text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    text_ += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    text_ += static_cast<char>(0xF0 | (cp >> 18));
    text_ += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    text_ += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    text_ += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

void RequestParser::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  while (p < end && state_ != State::failed) {
    if (!step(p, end, p)) {
      state_ = State::failed;
      reset_after_failure();
    }
  }
}

void RequestParser::reset_after_failure() {
  // What was kept is of no use any more.
  stack_.clear();
  root_ = Json();
  std::string().swap(text_);
}

// Consumes the bytes from `p` that the current state takes (at least one, except where a
// number ends), setting `next` behind them. Returns false when the text breaks the rules.
bool RequestParser::step(const char* p, const char* end, const char*& next) {
  const char c = *p;
  next = p + 1;
  switch (state_) {
    case State::value:
    case State::first_value:
      if (is_space(c)) return true;
      if (state_ == State::first_value && c == ']') return close(c);
      return begin_value(c);
    case State::first_key:
    case State::key:
      if (is_space(c)) return true;
      if (state_ == State::first_key && c == '}') return close(c);
      if (c != '"') return false;
      in_key_ = true;
      keep_text_ = stack_.back().kept != nullptr;
      text_.clear();
      state_ = State::string;
      return true;
    case State::colon:
      if (is_space(c)) return true;
      if (c != ':') return false;
      state_ = State::value;
      return true;
    case State::after_value:
      if (is_space(c)) return true;
      if (c == ',') {
        if (stack_.empty()) return false;
        state_ = stack_.back().object ? State::key : State::value;
        return true;
      }
      if (c == '}' || c == ']') return close(c);
      return false;
    case State::string: {
      // The plain run up to the next quotation mark, backslash or control character.
      const char* q = p;
      while (q < end && *q != '"' && *q != '\\' && static_cast<unsigned char>(*q) >= 0x20) ++q;
      if (keep_text_) text_.append(p, static_cast<std::size_t>(q - p));
      next = q;
      if (q == end) return true;
      next = q + 1;
      if (*q == '"') return end_string();
      if (*q == '\\') {
        state_ = State::escape;
        return true;
      }
      return false;  // a control character
    }
    case State::escape: {
      char plain = 0;
      switch (c) {
        case '"':
        case '\\':
        case '/':
          plain = c;
          break;
        case 'b':
          plain = '\b';
          break;
        case 'f':
          plain = '\f';
          break;
        case 'n':
          plain = '\n';
          break;
        case 'r':
          plain = '\r';
          break;
        case 't':
          plain = '\t';
          break;
        case 'u':
          unit_ = 0;
          hex_digits_ = 0;
          state_ = State::unicode;
          return true;
        default:
          return false;
      }
      if (keep_text_) text_ += plain;
      state_ = State::string;
      return true;
    }
    case State::unicode: {
      const int v = hex_value(c);
      if (v < 0) return false;
      unit_ = unit_ * 16 + static_cast<std::uint32_t>(v);
      if (++hex_digits_ < 4) return true;
      const bool low = unit_ >= 0xDC00 && unit_ <= 0xDFFF;
      if (high_ != 0) {
        if (!low) return false;
        append_code_point(0x10000 + ((high_ - 0xD800) << 10) + (unit_ - 0xDC00));
        high_ = 0;
      } else if (unit_ >= 0xD800 && unit_ <= 0xDBFF) {
        high_ = unit_;
        state_ = State::low_backslash;
        return true;
      } else if (low) {
        return false;
      } else {
        append_code_point(unit_);
      }
      state_ = State::string;
      return true;
    }
    case State::low_backslash:
      if (c != '\\') return false;
      state_ = State::low_u;
      return true;
    case State::low_u:
      if (c != 'u') return false;
      unit_ = 0;
      hex_digits_ = 0;
      state_ = State::unicode;
      return true;
    case State::number: {
      const int after = number_step(number_state_, c);
      if (after >= 0) {
        number_state_ = after;
        if (keep_text_) text_ += c;
        return true;
      }
      // The token ended before `c`, which the next state reads.
      next = p;
      return number_may_end(number_state_) && end_number();
    }
    case State::literal:
      if (c != *literal_) return false;
      if (*++literal_ != '\0') return true;
      if (slot_ != nullptr)
        *slot_ = literal_kind_ == 'n' ? Json(nullptr) : Json(literal_kind_ == 't');
      return end_value();
    case State::failed:
      return false;
  }
  return false;
}

}  // namespace cli
