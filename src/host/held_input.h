// An input sink in front of another that remembers what its input left pressed (mouse
// buttons, keys by position, modifier keys) so that all of it can be let go at once: when
// the viewer whose input it carries leaves, loses control, or the share stops. Nothing a
// viewer pressed stays down on this PC after it is gone. Not thread-safe; the viewer
// server calls it under its input lock. Borrows the sink, which must outlive it.
#pragma once

#include <cstdint>
#include <vector>

#include "host/input_replay.h"

namespace host {

class HeldInput final : public InputSink {
 public:
  explicit HeldInput(InputSink& sink) : sink_(sink) {}

  bool movePointer(std::int32_t x, std::int32_t y) override;
  bool button(Button button, bool down) override;
  bool keysym(std::uint32_t keysym, bool down) override;
  bool physicalKey(std::uint16_t code, bool down) override;

  // Releases everything still pressed, last pressed first.
  void releaseAll();
  bool holdsAny() const { return !held_.empty(); }

 private:
  enum class Kind : std::uint8_t { button, keysym, code };
  struct Held {
    Kind kind;
    std::uint32_t value;
    bool operator==(const Held&) const = default;
  };
  void note(Held held, bool down, bool sent);

  InputSink& sink_;
  std::vector<Held> held_;
};

}  // namespace host
