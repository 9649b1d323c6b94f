// The local clipboard as the viewer's clipboard exchange sees it: plain text in and out.
// QtClipboard is the application's one, over QGuiApplication::clipboard(); tests give the
// exchange a fake. UI thread only.
#pragma once

#include <optional>

#include <QString>

class QClipboard;

namespace viewer {

class SystemClipboard {
 public:
  virtual ~SystemClipboard() = default;
  // The clipboard's plain text: empty when it holds no text, none when it cannot be read.
  virtual std::optional<QString> readText() = 0;
  // Replaces the clipboard's content with `text`; false when the clipboard refused it.
  virtual bool writeText(const QString& text) = 0;
};

// The system clipboard. Needs a QGuiApplication; the clipboard object belongs to it.
class QtClipboard final : public SystemClipboard {
 public:
  QtClipboard();
  std::optional<QString> readText() override;
  bool writeText(const QString& text) override;

 private:
  QClipboard* clipboard_;
};

}  // namespace viewer
