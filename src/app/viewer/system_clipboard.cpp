/*
 * Passes plain text to and from Qt's application clipboard, keeping no copy of its own, so each
 * read asks the clipboard again.
 */
#include "app/viewer/system_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace viewer {

QtClipboard::QtClipboard() : clipboard_(QGuiApplication::clipboard()) {}

std::optional<QString> QtClipboard::readText() {
  if (clipboard_ == nullptr) return std::nullopt;
  const QMimeData* data = clipboard_->mimeData();
  if (data == nullptr) return std::nullopt;
  // Content without text, such as only an image, gives an empty string, distinct from none.
  if (!data->hasText()) return QString();
  return data->text();
}

bool QtClipboard::writeText(const QString& text) {
  if (clipboard_ == nullptr) return false;
  clipboard_->setText(text);
  // The platform may refuse silently; what reads back tells.
  return clipboard_->text() == text;
}

}  // namespace viewer
