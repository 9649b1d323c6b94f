#include "shell/cursor_view.h"

#include <QImage>
#include <QPixmap>

#include <cstring>

namespace shell {

void CursorView::setView(QWidget* view) {
  if (view_ != view || view == nullptr) clear();  // also when the view went by itself
  view_ = view;
}

void CursorView::apply(const std::uint8_t* buffer, std::int32_t width, std::int32_t height,
                       std::int32_t hotX, std::int32_t hotY) {
  if (view_ == nullptr) return;
  switch (classifyCursorRequest(width, height, hotX, hotY)) {
    case CursorRequest::clear:
      clear();
      return;
    case CursorRequest::build:
      build(buffer, width, height, hotX, hotY, true);
      return;
    case CursorRequest::ignore:
      return;
  }
}

void CursorView::clear() {
  if (!custom_) return;
  custom_.reset();
  if (onView_ && view_ != nullptr) view_->unsetCursor();
  onView_ = false;
}

void CursorView::rebuild() {
  if (view_ == nullptr || !custom_) return;
  build(cache_.pixels(), cache_.width(), cache_.height(), cache_.hotX(), cache_.hotY(), false);
}

void CursorView::build(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                       std::int32_t hotX, std::int32_t hotY, bool fromApply) {
  const std::int32_t dpi = dpiForRatio(view_->devicePixelRatioF());
  if (custom_ && cache_.matches(source, width, height, hotX, hotY, dpi)) {
    if (fromApply && !onView_) {
      view_->setCursor(*custom_);
      onView_ = true;
    }
    return;
  }
  const ScaledCursor scaled = scaleCursor(source, width, height, hotX, hotY, dpi);
  QImage image(scaled.width, scaled.height, QImage::Format_ARGB32);  // B, G, R, A in memory
  if (image.isNull()) return;
  const auto rowBytes = static_cast<std::size_t>(scaled.width) * 4;
  for (std::int32_t y = 0; y < scaled.height; ++y) {
    std::memcpy(image.scanLine(y), scaled.pixels.data() + static_cast<std::size_t>(y) * rowBytes,
                rowBytes);
  }
  const QPixmap pixmap = QPixmap::fromImage(image);
  if (pixmap.isNull()) return;
  custom_.emplace(pixmap, scaled.hotX, scaled.hotY);
  ++builds_;
  cache_.remember(source, width, height, hotX, hotY, dpi);
  if (fromApply || onView_) {
    view_->setCursor(*custom_);
    onView_ = true;
  }
}

}  // namespace shell
