// A scripted window for the waits' tests: frame replies built with the frame encoder and
// queued on a FakeHost, each carrying the window and its whole control list and a fresh
// frame id, with a latency on the virtual clock.
#pragma once

#include <string>
#include <vector>

#include "agent/fake_host.h"
#include "json/reader.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace waits_test {

using Json = nlohmann::json;

inline Json control(std::string id, std::string name, bool enabled = true,
                    Json rect = {10, 10, 20, 10}, std::string role = "button") {
  return {{"id", std::move(id)},     {"name", std::move(name)},
          {"enabled", enabled},      {"rect", std::move(rect)},
          {"role", std::move(role)}, {"actions", {"invoke", "set_text"}}};
}

// `v` as the JSON reader gives it (non-negative integers of the unsigned kind), as a
// request from outside would arrive.
inline Json as_read(const Json& v) { return *json::read_value(json::write(v)); }

class ScriptedWindow {
 public:
  ScriptedWindow(agent_test::Session& session, std::uint32_t width = 64, std::uint32_t height = 48)
      : session_(session), picture_(standin::Picture::screen(width, height, 1)) {}

  agent::Clock::Duration latency = std::chrono::milliseconds(10);
  Json window_rect;  // null: [0, 0, width, height]
  std::uint64_t xid = 77;
  Json controls = Json::array();

  // Queues a reply: a full frame first, then patches or same frames.
  void full() { queue(enc_.full(picture_)); }
  void same() { queue(enc_.same()); }
  void patch(standin::Rect r, std::uint32_t seed) {
    standin::Picture next = enc_.picture();
    next.scribble(r, seed);
    queue(enc_.patch_lz4(next, std::span(&r, 1)));
  }
  // A patch showing `next` at the given rectangles.
  void show(const standin::Picture& next, std::vector<standin::Rect> rects) {
    queue(enc_.patch_lz4(next, rects));
  }
  // Repaints a rectangle with a copy of another (the content moves).
  void move(standin::CopyRect c) { queue(enc_.patch_lz4(enc_.picture(), {}, c)); }
  void reply(const Json& message) { session_.host->reply(json::write(message) + "\n", latency); }

  const standin::Picture& picture() const { return enc_.picture(); }
  void start_with(standin::Picture p) { picture_ = std::move(p); }

 private:
  void queue(standin::Built b) {
    Json& m = b.message;
    const auto& size = m["video"]["size"];
    m["window"] = {{"rect", window_rect.is_null() ? Json{0, 0, size[0], size[1]} : window_rect},
                   {"xid", xid},
                   {"title", "Form"}};
    m["controls"] = controls;
    m["frame"] = "f" + std::to_string(++frames_);
    session_.host->reply(json::write(m) + "\n", latency);
    enc_.accept(b);
  }

  agent_test::Session& session_;
  standin::Picture picture_;
  standin::FrameEncoder enc_;
  int frames_ = 0;
};

}  // namespace waits_test
