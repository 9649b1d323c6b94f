#include "host/viewer_requests.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "host/json_shape.h"

namespace host::requests {
namespace {

using Ordered = nlohmann::ordered_json;

// The line parsed with its key order kept, after its shape was checked; the problem in
// `problem` otherwise.
std::optional<Ordered> parse(std::string_view line, std::vector<std::string>& keys,
                             std::string& problem) {
  std::optional<std::vector<std::string>> shape = compact_object_keys(line);
  if (!shape) {
    problem = "not one compact JSON object without repeated keys";
    return std::nullopt;
  }
  Ordered value = Ordered::parse(line.begin(), line.end(), nullptr, false);
  if (value.is_discarded() || !value.is_object()) {
    problem = "not valid JSON";
    return std::nullopt;
  }
  keys = std::move(*shape);
  return value;
}

// True when `keys` are taken from `order`, in that order, each at most once.
bool in_order(const std::vector<std::string>& keys, std::initializer_list<const char*> order) {
  auto next = order.begin();
  for (const std::string& key : keys) {
    next = std::find_if(next, order.end(), [&](const char* k) { return key == k; });
    if (next == order.end()) return false;
    ++next;
  }
  return true;
}

bool has(const std::vector<std::string>& keys, const char* key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool is_text(const Ordered& v, const char* expected) {
  return v.is_string() && v.get_ref<const std::string&>() == expected;
}

std::optional<std::uint64_t> unsigned_of(const Ordered& v) {
  if (!v.is_number_unsigned()) return std::nullopt;
  return v.get<std::uint64_t>();
}

// True when `v` is an integer from `least` to `most`, read in the type it was parsed as:
// an unsigned value above the signed range is never taken for a negative one.
bool integer_in(const Ordered& v, std::int64_t least, std::int64_t most) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    return most >= 0 && n <= static_cast<std::uint64_t>(most) &&
           (least <= 0 || n >= static_cast<std::uint64_t>(least));
  }
  if (!v.is_number_integer()) return false;
  const auto n = v.get<std::int64_t>();
  return n >= least && n <= most;
}

// UTF-8 code points in a valid UTF-8 text.
std::size_t code_points(const std::string& text) {
  return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

struct EntryForm {
  const char* kind;
  std::vector<const char*> keys;  // after "kind"
};

const std::array<EntryForm, 17>& entry_forms() {
  static const std::array<EntryForm, 17> forms = {{
      {"move", {"x", "y"}},
      {"down", {"x", "y"}},
      {"dragMove", {"x", "y"}},
      {"up", {"x", "y"}},
      {"click", {"x", "y", "button", "count"}},
      {"second", {"x", "y"}},
      {"scroll", {"x", "y", "dy"}},
      {"drag", {"x", "y", "toX", "toY"}},
      {"key", {"key"}},
      {"text", {"text"}},
      {"physical", {"usage", "shift"}},
      {"shortcut", {"key"}},
      {"switchIme", {}},
      {"clipRead", {}},
      {"clipWrite", {"text"}},
      {"resolution", {"restore"}},
      {"resolution", {"width", "height"}},
  }};
  return forms;
}

bool is_side_entry(const std::string& kind) {
  return kind == "clipRead" || kind == "clipWrite" || kind == "resolution";
}

// The rule for one value of an entry.
bool value_ok(const std::string& kind, const std::string& key, const Ordered& v,
              std::uint32_t width, std::uint32_t height) {
  if (key == "x" || key == "toX") {
    const auto n = unsigned_of(v);
    return n && (width == 0 || *n < width);
  }
  if (key == "y" || key == "toY") {
    const auto n = unsigned_of(v);
    return n && (height == 0 || *n < height);
  }
  if (key == "button") return is_text(v, "left") || is_text(v, "right");
  if (key == "count") return integer_in(v, 1, 2);
  if (key == "dy") return integer_in(v, -600, 600) && !integer_in(v, 0, 0);
  if (key == "key") return v.is_string() && !v.get_ref<const std::string&>().empty();
  if (key == "text") {
    if (!v.is_string()) return false;
    const std::string& t = v.get_ref<const std::string&>();
    return kind == "clipWrite" || (!t.empty() && t.size() <= 32);
  }
  // USB HID usages are 16-bit; a display mode is at most 16384 pixels a side.
  if (key == "usage") return integer_in(v, 0, 0xFFFF);
  if (key == "width" || key == "height") return integer_in(v, 1, 16384);
  if (key == "shift") return v.is_boolean();
  if (key == "restore") return v == true;
  return false;
}

std::string check_entry(const Ordered& entry, std::uint32_t width, std::uint32_t height) {
  if (!entry.is_object() || entry.empty()) return "an input entry is not an object";
  auto it = entry.begin();
  if (it.key() != "kind" || !it.value().is_string())
    return "an input entry does not begin with \"kind\"";
  const std::string& kind = it.value().get_ref<const std::string&>();
  for (const EntryForm& form : entry_forms()) {
    if (kind != form.kind || entry.size() != form.keys.size() + 1) continue;
    bool match = true;
    auto value = std::next(entry.begin());
    for (const char* key : form.keys) {
      if (value.key() != key) {
        match = false;
        break;
      }
      ++value;
    }
    if (!match) continue;
    for (auto v = std::next(entry.begin()); v != entry.end(); ++v) {
      if (!value_ok(kind, v.key(), v.value(), width, height)) {
        return "input entry \"" + kind + "\" has a bad \"" + v.key() + "\"";
      }
    }
    return {};
  }
  return "input entry of unknown kind or with keys out of order";
}

}  // namespace

std::string check_entries(const Ordered& entries, bool lane, std::uint32_t width,
                          std::uint32_t height) {
  if (!entries.is_array() || entries.empty() || entries.size() > kMaxEntries) {
    return "\"input\" is not a list of 1 to 8 entries";
  }
  for (const Ordered& entry : entries) {
    if (std::string problem = check_entry(entry, width, height); !problem.empty()) return problem;
    const std::string& kind = entry.begin().value().get_ref<const std::string&>();
    if (is_side_entry(kind)) {
      if (lane) return "a \"" + kind + "\" entry on the input lane";
      if (entries.size() != 1) return "a \"" + kind + "\" entry not alone";
    }
  }
  return {};
}

std::string check_frame(std::string_view line, const FrameContext& context, FrameRequest& out) {
  std::vector<std::string> keys;
  std::string problem;
  const std::optional<Ordered> request = parse(line, keys, problem);
  if (!request) return "frame request: " + problem;
  if (!in_order(keys, {"op", "base", "sound", "input", "quality", "follow", "token"})) {
    return "frame request: unknown key or keys out of order";
  }
  if (!has(keys, "op") || !has(keys, "base") || !has(keys, "token")) {
    return "frame request: \"op\", \"base\" or \"token\" missing";
  }
  const Ordered& r = *request;
  if (!is_text(r["op"], "live")) return "frame request: \"op\" is not \"live\"";
  const Ordered& base = r["base"];
  if (!base.is_null() && !base.is_number_unsigned()) return "frame request: bad \"base\"";
  if (!r["token"].is_string()) return "frame request: \"token\" is not a text";
  const bool incremental = !base.is_null();
  out.base = incremental ? std::optional<std::uint64_t>(base.get<std::uint64_t>()) : std::nullopt;
  out.token = r["token"].get<std::string>();
  out.input = nullptr;
  out.follow = false;
  out.sound = false;

  const bool may_extend = context.secure && incremental;
  if (has(keys, "sound")) {
    if (!may_extend) return "frame request: \"sound\" on a full-frame or unsecured request";
    if (!is_text(r["sound"], "delta") && !is_text(r["sound"], "mute")) {
      return "frame request: \"sound\" is neither \"delta\" nor \"mute\"";
    }
    if (context.has_frame && !context.sound)
      return "frame request: \"sound\" the last frame did not accept";
    out.sound = is_text(r["sound"], "delta");
  } else if (may_extend && context.has_frame && context.sound) {
    return "frame request: \"sound\" missing although the last frame accepts it";
  }
  if (has(keys, "quality")) {
    if (!may_extend) return "frame request: \"quality\" on a full-frame or unsecured request";
    const Ordered& q = r["quality"];
    if (!q.is_number_unsigned() || (q != 720 && q != 1080 && q != 1440 && q != 2160)) {
      return "frame request: bad \"quality\"";
    }
  }
  if (has(keys, "follow")) {
    if (!may_extend) return "frame request: \"follow\" on a full-frame or unsecured request";
    if (r["follow"] != true) return "frame request: \"follow\" is not true";
    if (!context.has_frame || !context.follow) {
      return "frame request: \"follow\" the last frame did not allow";
    }
    out.follow = true;
  }
  if (has(keys, "input")) {
    if (!may_extend) return "frame request: input on a full-frame or unsecured request";
    if (!context.has_frame || !context.control || *out.base != context.last_seq) {
      return "frame request: input for a frame that did not grant control";
    }
    if (std::string p = check_entries(r["input"], false, context.width, context.height);
        !p.empty()) {
      return "frame request: " + p;
    }
    out.input = r["input"];
  }
  return {};
}

std::string check_lane(std::string_view line, std::uint32_t width, std::uint32_t height,
                       LaneRequest& out) {
  std::vector<std::string> keys;
  std::string problem;
  const std::optional<Ordered> request = parse(line, keys, problem);
  if (!request) return "lane request: " + problem;
  if (keys != std::vector<std::string>{"op", "token", "base", "input"}) {
    return "lane request: keys are not \"op\", \"token\", \"base\", \"input\"";
  }
  const Ordered& r = *request;
  if (!is_text(r["op"], "input")) return "lane request: \"op\" is not \"input\"";
  if (!r["token"].is_string()) return "lane request: \"token\" is not a text";
  const auto base = unsigned_of(r["base"]);
  if (!base) return "lane request: bad \"base\"";
  if (std::string p = check_entries(r["input"], true, width, height); !p.empty()) {
    return "lane request: " + p;
  }
  out.base = *base;
  out.token = r["token"].get<std::string>();
  out.input = r["input"];
  return {};
}

std::string check_login(std::string_view line, std::string& password) {
  std::vector<std::string> keys;
  std::string problem;
  const std::optional<Ordered> request = parse(line, keys, problem);
  if (!request) return "login request: " + problem;
  if (keys != std::vector<std::string>{"op", "password"}) {
    return "login request: keys are not \"op\", \"password\"";
  }
  const Ordered& r = *request;
  if (!is_text(r["op"], "login")) return "login request: \"op\" is not \"login\"";
  if (!r["password"].is_string()) return "login request: \"password\" is not a text";
  password = r["password"].get<std::string>();
  const std::size_t n = code_points(password);
  if (n == 0 || n > 128) return "login request: password not of 1 to 128 characters";
  return {};
}

std::string check_http_body(std::string_view body, std::optional<std::uint64_t>& base) {
  std::vector<std::string> keys;
  std::string problem;
  const std::optional<Ordered> request = parse(body, keys, problem);
  if (!request) return "HTTP frame body: " + problem;
  if (keys != std::vector<std::string>{"op", "base"}) {
    return "HTTP frame body: keys are not \"op\", \"base\"";
  }
  const Ordered& r = *request;
  if (!is_text(r["op"], "live")) return "HTTP frame body: \"op\" is not \"live\"";
  if (!r["base"].is_null() && !r["base"].is_number_unsigned())
    return "HTTP frame body: bad \"base\"";
  base = r["base"].is_null() ? std::nullopt
                             : std::optional<std::uint64_t>(r["base"].get<std::uint64_t>());
  return {};
}

}  // namespace host::requests
