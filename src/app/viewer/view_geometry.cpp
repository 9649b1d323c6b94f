/*
 * Places the picture in the view and converts between view positions and image pixels. place()
 * holds the layout arithmetic and its checks; mapPoint(), viewRectOf() and PicturePainter::paint()
 * all go through it, so input, repaint areas and drawing agree on the same rounded rectangle.
 * clampPan(), zoomPan() and dragPan() compute pans in device pixels, and place() uses the pan it
 * gets without limiting it. PicturePainter alone keeps state, its pre-scaled copy.
 */
#include "app/viewer/view_geometry.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

namespace viewer {
namespace {

// Keeps the whole part of a mapped coordinate a valid pixel index: for width 1920 the largest x is
// 1919.999. place() also uses it as the tolerance for calling a fitted picture unscaled.
constexpr double kEdge = 0.001;  // mapped points stay this far inside the far edges

bool positiveFinite(double v) { return std::isfinite(v) && v > 0; }

bool laidOut(QSizeF view, double ratio) {
  return positiveFinite(view.width()) && positiveFinite(view.height()) && positiveFinite(ratio);
}

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0; }

}  // namespace

std::optional<Placement> place(const ViewInputs& in) {
  if (in.image.width() <= 0 || in.image.height() <= 0 || !laidOut(in.view, in.ratio)) {
    return std::nullopt;
  }
  const double iw = in.image.width();
  const double ih = in.image.height();
  const double vw = in.view.width() * in.ratio;  // view in device pixels
  const double vh = in.view.height() * in.ratio;

  Placement out;
  // Levels 1 and 2 serve directly as the scale. Fit takes the smaller ratio so that the whole
  // picture is visible: 1920 × 1080 in an 800 × 600 view at ratio 1 gives about 0.417, a size of
  // 800 × 450 and a top of 75. As 800 is below half of 1920, the filter is prescaled.
  out.scale = in.zoom != kZoomFit ? in.zoom : std::min(vw / iw, vh / ih);
  if (!positiveFinite(out.scale)) return std::nullopt;
  const double dw = iw * out.scale;
  const double dh = ih * out.scale;
  // An odd remainder would centre on half a pixel: (1001 − 800) / 2 = 100.5 becomes 101. A picture
  // wider than the view gives a negative left.
  const double left = std::round((vw - dw) / 2 + finiteOrZero(in.pan.x()));
  const double top = std::round((vh - dh) / 2 + finiteOrZero(in.pan.y()));
  if (!std::isfinite(left) || !std::isfinite(top) || !positiveFinite(dw) || !positiveFinite(dh)) {
    return std::nullopt;
  }
  out.deviceTarget = QRectF(left, top, dw, dh);
  out.target = QRectF(left / in.ratio, top / in.ratio, dw / in.ratio, dh / in.ratio);
  if (in.zoom != kZoomFit || std::abs(dw - iw) < kEdge) {
    out.filter = ImageFilter::none;
  } else if (dw >= iw / 2) {
    out.filter = ImageFilter::bilinear;
  } else {
    out.filter = ImageFilter::prescaled;
    // A very flat picture may round to 0 in one direction: 4000 × 2 fitted to 400 wide is 0.2
    // high, which becomes 1.
    out.prescaledSize = QSize(std::max(1, static_cast<int>(std::lround(dw))),
                              std::max(1, static_cast<int>(std::lround(dh))));
  }
  return out;
}

QPointF clampPan(QSize image, QSizeF view, int zoom, QPointF pan, double ratio) {
  if (!std::isfinite(pan.x()) || !std::isfinite(pan.y())) return {};
  const double r = finiteOrZero(ratio);
  const double vw = finiteOrZero(view.width()) * r;
  const double vh = finiteOrZero(view.height()) * r;
  // The lower bound of 0 keeps the limits in order, which std::clamp requires. Width 1920 at level
  // 2 in a view 1000 wide at ratio 2 gives (3840 − 2000) / 2 = 920 each way.
  const double acrossLimit = std::max(0.0, (zoom * image.width() - vw) / 2);
  const double downLimit = std::max(0.0, (zoom * image.height() - vh) / 2);
  return {std::clamp(pan.x(), -acrossLimit, acrossLimit),
          std::clamp(pan.y(), -downLimit, downLimit)};
}

QPointF zoomPan(int oldZoom, int newZoom, QPointF pan) {
  // kZoomFit is 0, so this also prevents a division by zero below. The scaled pan is not limited
  // to the view here.
  if (oldZoom == kZoomFit || newZoom == kZoomFit) return {};
  return pan * newZoom / oldZoom;
}

QPointF dragPan(QSize image, QSizeF view, int zoom, QPointF pan, QPointF delta, double ratio) {
  // Clamping first keeps a stale pan from swallowing the drag: with a limit of 100, a pan of 300
  // and a move of −50 give 50, where adding first would give 100.
  const QPointF current = clampPan(image, view, zoom, pan, ratio);
  return clampPan(image, view, zoom, current + delta * finiteOrZero(ratio), ratio);
}

bool imageLargerThanView(QSize image, QSizeF view, int zoom, double ratio) {
  if (zoom == kZoomFit) return false;
  return zoom * image.width() > view.width() * ratio ||
         zoom * image.height() > view.height() * ratio;
}

std::optional<QPointF> mapPoint(const ViewInputs& in, bool controlOn, QPointF position,
                                bool clamp) {
  if (!controlOn || !std::isfinite(position.x()) || !std::isfinite(position.y())) {
    return std::nullopt;
  }
  const std::optional<Placement> at = place(in);
  if (!at) return std::nullopt;
  const QRectF& r = at->target;  // non-empty: place() refuses a zero scale
  if (!clamp && (position.x() < r.left() || position.x() > r.right() || position.y() < r.top() ||
                 position.y() > r.bottom())) {
    return std::nullopt;
  }
  const double iw = in.image.width();
  const double ih = in.image.height();
  // Both position and target are logical, so the ratio cancels out. With 1920 image pixels over
  // 800 logical ones from left 0, position 400 maps to 960, and the far edge at 800 to 1920, which
  // the clamp below pulls back inside.
  const double x = (position.x() - r.left()) * iw / r.width();
  const double y = (position.y() - r.top()) * ih / r.height();
  return QPointF(std::clamp(x, 0.0, iw - kEdge), std::clamp(y, 0.0, ih - kEdge));
}

QRectF viewRectOf(const ViewInputs& in, const QRect& imageRect) {
  const std::optional<Placement> at = place(in);
  if (!at || imageRect.isEmpty()) return {};
  const QRectF& d = at->deviceTarget;
  const double s = at->scale;
  const double left = std::floor(d.left() + imageRect.left() * s);
  const double top = std::floor(d.top() + imageRect.top() * s);
  // left() + width() is used because QRect::right() lies one pixel short of the far edge. At scale
  // 0.5 from 0, image columns 3 to 6 span 1.5 to 3.5 and grow to 1 to 4, covering partly touched
  // pixels.
  const double right = std::ceil(d.left() + (imageRect.left() + imageRect.width()) * s);
  const double bottom = std::ceil(d.top() + (imageRect.top() + imageRect.height()) * s);
  const QRectF logical(left / in.ratio, top / in.ratio, (right - left) / in.ratio,
                       (bottom - top) / in.ratio);
  return logical.intersected(QRectF(QPointF(0, 0), in.view));
}

QImage prescale(const QImage& image, QSize size) {
  return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PicturePainter::paint(QPainter& painter, const QImage& image, const ViewInputs& in) {
  ViewInputs inputs = in;
  // The size of the image actually passed replaces in.image, so the placement always fits what is
  // drawn.
  inputs.image = image.size();
  const std::optional<Placement> at = place(inputs);
  if (!at) return;

  painter.save();
  // Device pixels: the destination's whole-pixel corner stays whole and an unscaled
  // picture is a plain copy.
  painter.scale(1 / in.ratio, 1 / in.ratio);
  // Set after the scaling, so the clip is given in device pixels too.
  painter.setClipRect(QRectF(0, 0, in.view.width() * in.ratio, in.view.height() * in.ratio));
  switch (at->filter) {
    case ImageFilter::none:
    case ImageFilter::bilinear:
      painter.setRenderHint(QPainter::SmoothPixmapTransform, at->filter == ImageFilter::bilinear);
      painter.drawImage(at->deviceTarget, image, QRectF(0, 0, image.width(), image.height()));
      break;
    case ImageFilter::prescaled:
      // The cache key changes when the picture's data does, and the size test catches a resized
      // view showing the same picture; either one makes a new copy.
      if (sourceKey_ != image.cacheKey() || prescaled_.size() != at->prescaledSize) {
        prescaled_ = prescale(image, at->prescaledSize);
        sourceKey_ = image.cacheKey();
      }
      painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
      // Drawn at its own size from the corner, so the copy is not sampled a second time.
      painter.drawImage(at->deviceTarget.topLeft(), prescaled_);
      break;
  }
  painter.restore();
}

void PicturePainter::clear() {
  prescaled_ = QImage();
  sourceKey_ = 0;
}

}  // namespace viewer
