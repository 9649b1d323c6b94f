#include "host/share_clipboard.h"

#include "host/x11/clipboard.h"

namespace host {

std::unique_ptr<X11ShareClipboard> X11ShareClipboard::open() {
  auto board = x11::Clipboard::open();
  if (!board) return nullptr;
  return std::unique_ptr<X11ShareClipboard>(new X11ShareClipboard(std::move(board.value())));
}

X11ShareClipboard::X11ShareClipboard(std::unique_ptr<x11::Clipboard> board)
    : board_(std::move(board)) {}

X11ShareClipboard::~X11ShareClipboard() = default;

std::optional<std::string> X11ShareClipboard::read() { return board_->read(); }

bool X11ShareClipboard::set(std::string text) { return board_->set(std::move(text)); }

std::uint64_t X11ShareClipboard::copies() const { return board_->copies(); }

}  // namespace host
