#include "host/input_replay.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace host {

std::string_view code(InputRefusal r) {
  switch (r) {
    case InputRefusal::read_only:
      return "read_only";
    case InputRefusal::outside:
      return "outside";
    case InputRefusal::invalid_entry:
      return "invalid_entry";
    case InputRefusal::failed:
      return "failed";
    case InputRefusal::elsewhere:
      return "elsewhere";
    case InputRefusal::moved:
      return "moved";
  }
  return "failed";
}

namespace {

constexpr std::size_t kMaxTextBytes = 32;
constexpr std::int64_t kMaxScroll = 600;

struct Point {
  std::int32_t x;
  std::int32_t y;
};

// The value of `key` when it is a JSON integer that is not negative, however it was made.
bool whole(const nlohmann::json& entry, const char* key, std::uint64_t& out) {
  const auto value = entry.find(key);
  if (value == entry.end()) return false;
  if (value->is_number_unsigned()) {
    out = value->get<std::uint64_t>();
    return true;
  }
  if (value->is_number_integer() && value->get<std::int64_t>() >= 0) {
    out = static_cast<std::uint64_t>(value->get<std::int64_t>());
    return true;
  }
  return false;
}

// The value of `key` as a position inside the area, in screen coordinates.
std::optional<Point> position(const nlohmann::json& entry, const char* xKey, const char* yKey,
                              const ShareArea& area) {
  std::uint64_t px = 0;
  std::uint64_t py = 0;
  if (!whole(entry, xKey, px) || !whole(entry, yKey, py) || px >= area.width || py >= area.height) {
    return std::nullopt;
  }
  return Point{area.x + static_cast<std::int32_t>(px), area.y + static_cast<std::int32_t>(py)};
}

const std::string* text(const nlohmann::json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

std::optional<std::uint32_t> namedKey(const std::string& name) {
  static const std::array<std::pair<std::string_view, std::uint32_t>, 9> kNames = {{
      {"enter", keysym::kReturn},
      {"backspace", keysym::kBackSpace},
      {"delete", keysym::kDelete},
      {"tab", keysym::kTab},
      {"left", keysym::kLeft},
      {"right", keysym::kRight},
      {"up", keysym::kUp},
      {"down", keysym::kDown},
      {"escape", keysym::kEscape},
  }};
  for (const auto& [n, sym] : kNames) {
    if (n == name) return sym;
  }
  return std::nullopt;
}

std::optional<std::uint32_t> shortcutKey(const std::string& name) {
  if (name == "space") return keysym::kSpace;
  if (name == "tab") return keysym::kTab;
  static constexpr std::string_view kLetters = "acvxzsfwtl";
  if (name.size() == 1 && kLetters.find(name[0]) != std::string_view::npos) {
    return static_cast<std::uint32_t>(name[0]);
  }
  return std::nullopt;
}

// The code points of valid UTF-8 without control characters, or none.
std::optional<std::u32string> printable(const std::string& bytes) {
  std::u32string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + static_cast<std::size_t>(length) > bytes.size()) return std::nullopt;
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      cp = (cp << 6) | (next & 0x3F);
    }
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      return std::nullopt;
    }
    if (cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029) {
      return std::nullopt;
    }
    out.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

// The keysym that types a code point: Latin-1 ones are their own, the rest are Unicode
// keysyms.
std::uint32_t keysymOf(char32_t cp) {
  return cp < 0x100 ? static_cast<std::uint32_t>(cp) : 0x01000000u | static_cast<std::uint32_t>(cp);
}

bool tap(InputSink& sink, Button b) { return sink.button(b, true) && sink.button(b, false); }

bool withControl(InputSink& sink, std::uint32_t sym) {
  if (!sink.keysym(keysym::kControlL, true)) return false;
  const bool typed = sink.keysym(sym, true) && sink.keysym(sym, false);
  return sink.keysym(keysym::kControlL, false) && typed;
}

ReplayStatus done(bool ok) { return ok ? ReplayStatus() : InputRefusal::failed; }

}  // namespace

std::uint16_t linuxKeyCode(std::uint32_t hidUsage) {
  // USB HID keyboard page usages 4 (A) to 56 (slash), by position.
  static constexpr std::array<std::uint16_t, 53> kMain = {
      30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50, 49, 24, 25, 16, 19,  // a..r
      31, 20, 22, 47, 17, 45, 21, 44,                                          // s..z
      2,  3,  4,  5,  6,  7,  8,  9,  10, 11,                                  // 1..0
      28, 1,  14, 15, 57, 12, 13, 26, 27, 43,                                  // enter..backslash
      0,                                                                       // non-US hash
      39, 40, 41, 51, 52, 53};                                                 // ; ' ` , . /
  // Usages 84 (keypad divide) to 99 (keypad decimal point).
  static constexpr std::array<std::uint16_t, 16> kKeypad = {98, 55, 74, 78, 96, 79, 80, 81,
                                                            75, 76, 77, 71, 72, 73, 82, 83};
  if (hidUsage >= 4 && hidUsage <= 56) return kMain[hidUsage - 4];
  if (hidUsage == 75) return 104;  // page up
  if (hidUsage == 78) return 109;  // page down
  if (hidUsage >= 84 && hidUsage <= 99) return kKeypad[hidUsage - 84];
  return 0;
}

int wheelClicks(std::int64_t dy) {
  const std::int64_t size = std::llabs(dy);
  return static_cast<int>(std::max<std::int64_t>(1, (size + 60) / 120));
}

ReplayStatus replay(const nlohmann::json& entry, const ShareArea& area, bool control,
                    InputSink& sink, InputScope* scope) {
  if (!control) return InputRefusal::read_only;
  const std::string* kind = entry.is_object() ? text(entry, "kind") : nullptr;
  if (kind == nullptr) return InputRefusal::invalid_entry;
  const bool pointer = *kind == "move" || *kind == "down" || *kind == "dragMove" || *kind == "up" ||
                       *kind == "click" || *kind == "second" || *kind == "scroll" ||
                       *kind == "drag";
  std::optional<Point> at;
  if (pointer) {
    at = position(entry, "x", "y", area);
    if (!at) return InputRefusal::outside;
  }
  if (scope != nullptr) {
    if (!scope->current(area)) return InputRefusal::moved;
    if (pointer) {
      const std::optional<Point> to =
          *kind == "drag" ? position(entry, "toX", "toY", area) : std::nullopt;
      if (!scope->pointerReaches(at->x, at->y) || (to && !scope->pointerReaches(to->x, to->y))) {
        return InputRefusal::elsewhere;
      }
    } else if ((*kind == "key" || *kind == "text" || *kind == "physical" || *kind == "shortcut" ||
                *kind == "switchIme") &&
               !scope->keyboardReaches()) {
      return InputRefusal::elsewhere;
    }
  }
  if (*kind == "move" || *kind == "dragMove") return done(sink.movePointer(at->x, at->y));
  if (*kind == "down" || *kind == "up") {
    return done(sink.movePointer(at->x, at->y) && sink.button(Button::left, *kind == "down"));
  }
  if (*kind == "second") return done(sink.movePointer(at->x, at->y) && tap(sink, Button::left));
  if (*kind == "click") {
    const std::string* which = text(entry, "button");
    std::uint64_t clicks = 0;
    if (which == nullptr || (*which != "left" && *which != "right") ||
        !whole(entry, "count", clicks) || (clicks != 1 && clicks != 2)) {
      return InputRefusal::invalid_entry;
    }
    const Button b = *which == "right" ? Button::right : Button::left;
    bool ok = sink.movePointer(at->x, at->y);
    for (std::uint64_t i = 0; ok && i < clicks; ++i) ok = tap(sink, b);
    return done(ok);
  }
  if (*kind == "scroll") {
    const auto dy = entry.find("dy");
    if (dy == entry.end() || !dy->is_number_integer()) return InputRefusal::invalid_entry;
    // Read in the type it was parsed as: 2^64 - 1 is a huge amount, not -1.
    if (dy->is_number_unsigned() && dy->get<std::uint64_t>() > kMaxScroll) {
      return InputRefusal::invalid_entry;
    }
    const auto delta = dy->get<std::int64_t>();
    if (delta == 0 || delta < -kMaxScroll || delta > kMaxScroll) {
      return InputRefusal::invalid_entry;
    }
    bool ok = sink.movePointer(at->x, at->y);
    for (int i = 0; ok && i < wheelClicks(delta); ++i) {
      ok = tap(sink, delta > 0 ? Button::wheelDown : Button::wheelUp);
    }
    return done(ok);
  }
  if (*kind == "drag") {
    const std::optional<Point> to = position(entry, "toX", "toY", area);
    if (!to) return InputRefusal::outside;
    return done(sink.movePointer(at->x, at->y) && sink.button(Button::left, true) &&
                sink.movePointer(to->x, to->y) && sink.button(Button::left, false));
  }
  if (*kind == "key") {
    const std::string* name = text(entry, "key");
    const std::optional<std::uint32_t> sym = name ? namedKey(*name) : std::nullopt;
    if (!sym) return InputRefusal::invalid_entry;
    return done(sink.keysym(*sym, true) && sink.keysym(*sym, false));
  }
  if (*kind == "text") {
    const std::string* typed = text(entry, "text");
    if (typed == nullptr || typed->empty() || typed->size() > kMaxTextBytes) {
      return InputRefusal::invalid_entry;
    }
    const std::optional<std::u32string> points = printable(*typed);
    if (!points) return InputRefusal::invalid_entry;
    bool ok = true;
    for (const char32_t cp : *points) {
      ok = ok && sink.keysym(keysymOf(cp), true) && sink.keysym(keysymOf(cp), false);
    }
    return done(ok);
  }
  if (*kind == "physical") {
    std::uint64_t usage = 0;
    const auto shift = entry.find("shift");
    if (!whole(entry, "usage", usage) || shift == entry.end() || !shift->is_boolean()) {
      return InputRefusal::invalid_entry;
    }
    const std::uint16_t key = usage > 0xFFFF ? 0 : linuxKeyCode(static_cast<std::uint32_t>(usage));
    if (key == 0) return InputRefusal::invalid_entry;
    const bool shifted = shift->get<bool>();
    if (shifted && !sink.keysym(keysym::kShiftL, true)) return InputRefusal::failed;
    const bool ok = sink.physicalKey(key, true) && sink.physicalKey(key, false);
    const bool released = !shifted || sink.keysym(keysym::kShiftL, false);
    return done(ok && released);
  }
  if (*kind == "shortcut") {
    const std::string* name = text(entry, "key");
    const std::optional<std::uint32_t> sym = name ? shortcutKey(*name) : std::nullopt;
    if (!sym) return InputRefusal::invalid_entry;
    return done(withControl(sink, *sym));
  }
  if (*kind == "switchIme") {
    // The usual input-method toggle of Linux desktops.
    return done(withControl(sink, keysym::kSpace));
  }
  return InputRefusal::invalid_entry;
}

}  // namespace host
