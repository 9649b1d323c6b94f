// Where the viewer screen draws the remote picture and how a position on the screen maps
// back to remote image pixels: the destination rectangle for a zoom level, pan and device
// pixel ratio, the sampling filter that goes with it, the pan limits, and the mapping of
// pointer and wheel positions. Plain functions of their inputs, no widget; the image area
// calls them on every paint and every pointer event.
//
// Units: view sizes and positions are logical pixels; the pan and the scale are device
// pixels (logical × ratio). The destination's top-left corner always falls on a whole
// device pixel. A view that is not laid out yet (zero, negative or non-finite size), an
// empty image or a ratio that is not a positive number gives no placement: nothing is
// drawn and no position maps, so no input is sent.
#pragma once

#include <optional>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

class QPainter;

namespace viewer {

// Zoom levels: fit the view, one image pixel per device pixel, 2 × 2 device pixels.
inline constexpr int kZoomFit = 0;
inline constexpr int kZoomOne = 1;
inline constexpr int kZoomTwo = 2;

// How the picture is sampled: not at all (1:1 and 2×, or a fitted picture drawn at its
// own size), bilinear (fitted at half size or more), or from a copy scaled down in
// advance with area averaging (fitted below half size, where bilinear would alias).
enum class ImageFilter { none, bilinear, prescaled };

// What the placement depends on.
struct ViewInputs {
  QSize image;  // picture size in image pixels
  QSizeF view;  // image area in logical pixels
  int zoom = kZoomFit;
  QPointF pan;       // shift from the centred position, device pixels, already clamped
  double ratio = 1;  // device pixels per logical pixel
};

struct Placement {
  double scale = 0;     // device pixels per image pixel
  QRectF target;        // destination rectangle, logical pixels
  QRectF deviceTarget;  // the same in device pixels; left and top are whole numbers
  ImageFilter filter = ImageFilter::none;
  QSize prescaledSize;  // device size of the pre-scaled copy (prescaled filter only)
};

// The destination rectangle and filter; none when nothing can be drawn (see above).
std::optional<Placement> place(const ViewInputs& in);

// The pan limited to ± half the overflow of the zoomed picture over the view in each
// direction (0 when it fits, so a fitted picture never pans). A non-finite pan is zero.
QPointF clampPan(QSize image, QSizeF view, int zoom, QPointF pan, double ratio);

// The pan after switching zoom levels: scaled by new ÷ old when both are non-zero (the
// same image point stays in the middle), else zero.
QPointF zoomPan(int oldZoom, int newZoom, QPointF pan);

// The pan after a drag by `delta` logical pixels.
QPointF dragPan(QSize image, QSizeF view, int zoom, QPointF pan, QPointF delta, double ratio);

// The zoomed picture overflows the view (never at the fit level): only then can the user
// drag the view.
bool imageLargerThanView(QSize image, QSizeF view, int zoom, double ratio);

// The remote image point under `position` (logical), in image pixels with fractions,
// each coordinate within 0 … size − 0.001. None when control is off, there is no
// placement, the position is not finite, or, unless `clamp`, it lies outside the
// destination rectangle (a held drag that leaves the picture clamps to its edge).
std::optional<QPointF> mapPoint(const ViewInputs& in, bool controlOn, QPointF position,
                                bool clamp = false);

// The view rectangle (logical) that covers `imageRect` of the picture, grown to whole
// device pixels and cut to the view: what to repaint when only that part changed.
QRectF viewRectOf(const ViewInputs& in, const QRect& imageRect);

// The picture scaled to `size` device pixels with area averaging.
QImage prescale(const QImage& image, QSize size);

// Paints the picture into the image area: clips to the view, draws in device pixels with
// the placement's filter, and keeps the pre-scaled copy of the last picture so that a
// repaint of the same picture at the same size does not scale again. Owned by the image
// area; UI thread only.
class PicturePainter {
 public:
  // `painter` paints on the image area, whose logical origin is the view's top-left and
  // whose device pixel ratio is in.ratio. Draws nothing when there is no placement.
  void paint(QPainter& painter, const QImage& image, const ViewInputs& in);
  // Drops the pre-scaled copy (the picture was released).
  void clear();

 private:
  QImage prescaled_;
  qint64 sourceKey_ = 0;
};

}  // namespace viewer
