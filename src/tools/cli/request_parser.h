// Reading one session request, a JSON text that arrives in pieces, into the parts of it
// that the session's ops read, so that no request costs much more memory than the text
// of what is kept.
//
// The whole text is checked with the rules of json::read_value (strict JSON, valid escapes
// and surrogate pairs, nesting at most json::kMaxDepth deep, last duplicate key wins, the
// same number kinds), but only this much of it becomes a value:
//  - objects keep their members to a depth of two (the request and, say, its "expect"),
//    for keys that some op reads (kRequestKeys), with their values;
//  - of the other keys of an object at most three are kept, each with the value 0: the ops
//    only ask whether such keys are there and how many (up to two) there are;
//  - arrays keep their first five entries, to a depth of three (an "expect" object's
//    "region"): the ops take arrays of four entries only;
//  - deeper arrays and objects are kept empty; strings, numbers and literals as they are.
// So every check of the ops gives the same answer on the kept value as on the whole text,
// while the kept value holds a few thousand nodes at most, besides the text of its strings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace cli {

class RequestParser {
 public:
  RequestParser();

  // Takes the next piece of the text, which must be valid UTF-8 (RequestLines checks
  // that; a piece may end inside a character). After a piece that breaks the rules, the rest is
  // ignored and finish() gives nothing.
  void feed(std::string_view piece);
  // The kept value when the pieces so far were exactly one JSON text, else nothing. Makes
  // the parser ready for the next text.
  std::optional<nlohmann::json> finish();
  // Forgets the text so far and frees what was kept.
  void reset();

 private:
  enum class State {
    value,        // a value must come (after '[', ':' or ',' in an array, or at the start)
    first_value,  // a value or ']' (just after '[')
    first_key,    // a key or '}' (just after '{')
    key,          // a key must come (after ',' in an object)
    colon,
    after_value,    // ',' or a closing bracket, or the end of the text
    string,         // inside a string (a key or a value)
    escape,         // after a backslash
    unicode,        // inside the four hex digits of a \u escape
    low_backslash,  // after a high surrogate: its "\" must come
    low_u,          // ... then its "u"
    number,
    literal,
    failed,
  };
  struct Frame {
    bool object;
    nlohmann::json* kept;  // the container as it is kept; null: its contents are dropped
    int unknown_keys = 0;  // keys outside kRequestKeys kept so far
  };

  bool step(const char* p, const char* end, const char*& next);
  bool begin_value(char c);
  bool end_value();
  bool end_string();
  bool end_number();
  bool close(char c);
  nlohmann::json* slot_for_value();
  void append_code_point(std::uint32_t cp);
  void reset_after_failure();

  State state_ = State::value;
  std::vector<Frame> stack_;
  nlohmann::json root_;
  nlohmann::json* slot_ = nullptr;  // where the value being read goes; null: dropped
  bool in_key_ = false;             // the string being read is a key
  bool keep_text_ = false;          // the string or number being read is kept
  std::string text_;                // the kept string or number token so far
  std::uint32_t unit_ = 0;          // the \u escape being read
  std::uint32_t high_ = 0;          // a high surrogate waiting for its low half
  int hex_digits_ = 0;
  const char* literal_ = nullptr;  // the rest of "true", "false" or "null" still to come
  char literal_kind_ = 0;          // its first letter
  int number_state_ = 0;           // where in the number grammar the token is
};

}  // namespace cli
