/*
 * Serialises an accepted frame into one JSON object in the caller's string. A scope-bound writer
 * supplies braces, commas and key names, and the json functions append strings and nested values
 * right behind each key. Absent optionals and null handles become null, so the set of keys never
 * varies.
 */
#include "decoder/metadata.h"

#include <charconv>

#include "json/writer.h"

namespace decoder {

namespace {

class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ = '{'; }
  // The closing brace arrives only when the writer leaves scope; until then the text is
  // incomplete.
  ~ObjectWriter() { out_ += '}'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;

  // Returns the output so the value lands behind the colon; the caller must append exactly one.
  // The name is copied unescaped.
  std::string& key(const char* name) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += name;
    out_ += "\":";
    return out_;
  }
  void boolean(const char* name, bool v) { key(name) += v ? "true" : "false"; }
  void number(const char* name, std::uint64_t v) {
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room.
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    key(name).append(buf, r.ptr);
  }
  void text(const char* name, const std::optional<std::string>& v) {
    if (v) {
      json::write_text(*v, key(name));
    } else {
      key(name) += "null";
    }
  }
  void value(const char* name, const nlohmann::json& v) { json::write(v, key(name)); }
  void value(const char* name, const SharedJson& v) {
    if (v) {
      value(name, *v);
    } else {
      key(name) += "null";
    }
  }

 private:
  std::string& out_;
  bool first_ = true;
};

}  // namespace

void write_metadata(const Frame& frame, const std::optional<std::string>& lane, std::string& out) {
  // Call order is key order: "clipText" precedes "clipboard" because 'T' is a smaller byte than
  // 'b'.
  ObjectWriter o(out);
  o.boolean("audio", frame.pcm.has_value());
  o.text("clipText", frame.clip_text);
  o.boolean("clipboard", frame.clipboard);
  o.boolean("control", frame.control);
  o.value("controls", frame.controls);
  o.text("copied", frame.copied);
  o.boolean("copyOut", frame.copy_out);
  o.value("cursor", frame.cursor);
  o.boolean("desktop", frame.desktop);
  o.value("displayModes", frame.display_modes);
  o.number("height", frame.height);
  o.boolean("ime", frame.ime);
  o.text("inputLane", lane);
  if (frame.input_ok) {
    o.boolean("inputOk", *frame.input_ok);
  } else {
    o.key("inputOk") += "null";
  }
  o.boolean("instant", frame.instant);
  json::write_text(frame.kind, o.key("kind"));
  o.number("seq", frame.seq);
  o.boolean("soundModes", frame.sound_modes);
  o.number("width", frame.width);
  o.value("window", frame.window);
}

}  // namespace decoder
