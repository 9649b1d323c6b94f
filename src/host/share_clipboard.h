// The text clipboard as a share's viewers use it: read and set on their request, and the
// copies made in other programs pushed to viewers that follow them. The share offers it
// only after it was allowed (host_clipboard); until then no viewer is told of it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

namespace x11 {
class Clipboard;
}

class ShareClipboard {
 public:
  virtual ~ShareClipboard() = default;
  // Viewers with control of a desktop share may use the clipboard now.
  virtual bool offered() const = 0;
  // The clipboard's text, or nothing when there is none or its owner does not answer.
  virtual std::optional<std::string> read() = 0;
  virtual bool set(std::string text) = 0;
  // Counts copies made in other programs; a viewer is sent the text when it moved.
  virtual std::uint64_t copies() const = 0;
};

// The X server's CLIPBOARD, with a connection of its own.
class X11ShareClipboard final : public ShareClipboard {
 public:
  // None when the display cannot be reached.
  static std::unique_ptr<X11ShareClipboard> open();
  ~X11ShareClipboard() override;

  void allow() { offered_ = true; }

  bool offered() const override { return offered_.load(); }
  std::optional<std::string> read() override;
  bool set(std::string text) override;
  std::uint64_t copies() const override;

 private:
  explicit X11ShareClipboard(std::unique_ptr<x11::Clipboard> board);

  std::unique_ptr<x11::Clipboard> board_;
  std::atomic<bool> offered_{false};
};

}  // namespace host
