#include "host/held_input.h"

#include <algorithm>

namespace host {

void HeldInput::note(Held held, bool down, bool sent) {
  const auto it = std::find(held_.begin(), held_.end(), held);
  if (down && sent && it == held_.end()) held_.push_back(held);
  // A release that did not go through is tried again by releaseAll().
  if (!down && sent && it != held_.end()) held_.erase(it);
}

bool HeldInput::movePointer(std::int32_t x, std::int32_t y) { return sink_.movePointer(x, y); }

bool HeldInput::button(Button b, bool down) {
  const bool sent = sink_.button(b, down);
  note({Kind::button, static_cast<std::uint32_t>(b)}, down, sent);
  return sent;
}

bool HeldInput::keysym(std::uint32_t sym, bool down) {
  const bool sent = sink_.keysym(sym, down);
  note({Kind::keysym, sym}, down, sent);
  return sent;
}

bool HeldInput::physicalKey(std::uint16_t code, bool down) {
  const bool sent = sink_.physicalKey(code, down);
  note({Kind::code, code}, down, sent);
  return sent;
}

void HeldInput::releaseAll() {
  for (auto it = held_.rbegin(); it != held_.rend(); ++it) {
    switch (it->kind) {
      case Kind::button:
        sink_.button(static_cast<Button>(it->value), false);
        break;
      case Kind::keysym:
        sink_.keysym(it->value, false);
        break;
      case Kind::code:
        sink_.physicalKey(static_cast<std::uint16_t>(it->value), false);
        break;
    }
  }
  held_.clear();
}

}  // namespace host
