// A decoded frame as callers receive it: the picture (in agent mode), what it shows, and
// the side data the sharing side sent with it. Returned by value; the caller owns it. The
// window, control list and picture are shared with the decoder that produced them
// (immutable as far as any holder can tell).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace decoder {

using SharedJson = std::shared_ptr<const nlohmann::json>;

// A picture's bytes, shared by copying the handle: copy on write. Whoever holds a handle
// sees the bytes it got for as long as it holds them; writable() hands out bytes to write
// only to the sole holder, and gives a shared picture's holder its own copy first. So the
// decoder paints in place while no frame holds its picture, and a frame handed out never
// changes under its holder. Handles may be held and dropped on any thread; one handle is
// used by one thread at a time.
class Pixels {
 public:
  Pixels() = default;
  explicit Pixels(std::vector<std::uint8_t> bytes)
      : bytes_(std::make_shared<std::vector<std::uint8_t>>(std::move(bytes))) {}

  const std::vector<std::uint8_t>& bytes() const { return bytes_ ? *bytes_ : no_bytes(); }
  const std::uint8_t* data() const { return bytes().data(); }
  std::size_t size() const { return bytes().size(); }
  bool empty() const { return bytes().empty(); }
  const std::uint8_t* begin() const { return data(); }
  const std::uint8_t* end() const { return data() + size(); }
  operator const std::vector<std::uint8_t>&() const { return bytes(); }  // NOLINT: a view

  // Bytes this handle alone holds, to write. A shared picture is left to its other
  // holders: the handle takes a copy of it when `keep` is set, else an empty buffer.
  std::vector<std::uint8_t>& writable(bool keep) {
    if (bytes_ && bytes_.use_count() == 1) {
      // The last other holder's reads happen before its release; see them before writing.
      std::atomic_thread_fence(std::memory_order_acquire);
      return *bytes_;
    }
    bytes_ = std::make_shared<std::vector<std::uint8_t>>(
        keep && bytes_ ? *bytes_ : std::vector<std::uint8_t>{});
    return *bytes_;
  }

  // Empties the handle; returns the bytes when it held them alone, else none (the other
  // holders keep theirs).
  std::vector<std::uint8_t> take() {
    std::vector<std::uint8_t> bytes;
    if (bytes_ && bytes_.use_count() == 1) {
      std::atomic_thread_fence(std::memory_order_acquire);
      bytes = std::move(*bytes_);
    }
    bytes_.reset();
    return bytes;
  }

  friend bool operator==(const Pixels& a, const Pixels& b) { return a.bytes() == b.bytes(); }
  friend bool operator==(const Pixels& a, const std::vector<std::uint8_t>& b) {
    return a.bytes() == b;
  }

 private:
  static const std::vector<std::uint8_t>& no_bytes() {
    static const std::vector<std::uint8_t> none;
    return none;
  }

  std::shared_ptr<std::vector<std::uint8_t>> bytes_;
};

struct Frame {
  Pixels pixels;     // RGBA, width × height × 4, only with keep_pixels; shared with the decoder
  std::string kind;  // "full", "same" or "patch"
  std::uint64_t seq = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::string title;
  SharedJson window;
  SharedJson controls;
  nlohmann::json cursor;                         // array of five, empty array, or null
  nlohmann::json display_modes;                  // object or null
  std::optional<std::vector<std::uint8_t>> pcm;  // 16-bit signed little-endian samples
  std::optional<std::string> copied;
  std::optional<std::string> clip_text;
  bool desktop = false;
  bool control = false;
  bool instant = false;
  bool ime = false;
  bool clipboard = false;
  bool copy_out = false;
  bool sound_modes = false;
  std::optional<bool> input_ok;
};

}  // namespace decoder
