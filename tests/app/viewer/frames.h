// Frame reply lines for the viewer tests, built by the synthetic frame encoder, and a
// thread-safe queue that scripted hosts answer from.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "json/writer.h"
#include "standin/frame_encoder.h"
#include "standin/picture.h"

namespace testhost {

// Builds JSON reply lines from a synthetic frame encoder and keeps a locked queue for handing
// lines out. Building a full, same or patch line also makes the encoder accept that frame, so
// calls depend on their order: a patch is made against the last accepted picture. The queue yields
// lines first in, first out.
inline const std::string kToken(64, 'e');
inline const std::string kLane = std::string(63, '1') + "2";

// Side data that grants control of the whole desktop with instant input and a lane token.
inline nlohmann::json controlling(std::string lane = kLane) {
  return {{"control", true}, {"desktop", true}, {"instant", true}, {"inputLane", lane}};
}

class Frames {
 public:
  explicit Frames(std::uint32_t width = 64, std::uint32_t height = 48)
      : picture_(standin::Picture::screen(width, height, 3)) {}

  std::string full(const nlohmann::json& extra = nlohmann::json::object()) {
    return finish(encoder_.full(picture_), extra);
  }
  std::string same(const nlohmann::json& extra = nlohmann::json::object()) {
    return finish(encoder_.same(), extra);
  }
  std::string patch(const nlohmann::json& extra = nlohmann::json::object()) {
    // A changed copy of the last accepted picture; the raised seed feeds a new scribble to each
    // patch.
    standin::Picture next = encoder_.picture();
    const standin::Rect r{1, 1, 8, 8};
    next.scribble(r, ++seed_);
    return finish(encoder_.patch_lz4(next, std::span<const standin::Rect>(&r, 1)), extra);
  }
  const standin::Picture& picture() const { return encoder_.picture(); }

 private:
  std::string finish(standin::Built built, const nlohmann::json& extra) {
    // Entries of `extra` replace fields of the same name that the encoder wrote.
    for (auto it = extra.begin(); it != extra.end(); ++it) built.message[it.key()] = it.value();
    std::string line = json::write(built.message);
    // Accepted after the line is written, because the move gives `built` away; from here picture()
    // shows this frame.
    encoder_.accept(std::move(built));
    return line + "\n";
  }

  standin::FrameEncoder encoder_;
  standin::Picture picture_;
  std::uint32_t seed_ = 0;
};

class Replies {
 public:
  void push(std::string line) {
    std::lock_guard lock(mutex_);
    lines_.push_back(std::move(line));
  }
  std::optional<std::string> next() {
    std::lock_guard lock(mutex_);
    // An empty queue gives nullopt at once instead of waiting for a line.
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }

 private:
  std::mutex mutex_;
  std::deque<std::string> lines_;
};

}  // namespace testhost
