#include "app/viewer/ui/image_area.h"

#include <QApplication>
#include <QColor>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QRegion>
#include <QScopedValueRollback>
#include <QStyle>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "app/controls/ui/glyph_icon.h"
#include "app/viewer/remote_key.h"
#include "app/viewer/viewer_state.h"

namespace viewer {

using controls::Glyph;
using controls::glyphIcon;

namespace {

constexpr int kMouseId = 0;           // the one mouse pointer's id in the input queue
constexpr double kWheelNotch = 120;   // Qt's angle delta of one wheel notch
constexpr double kNotchPixels = 100;  // what one notch scrolls, in pixels (down positive)
const QColor kBackground(0x0B, 0x13, 0x1E);
constexpr int kNoticeSide = 12;    // the notice's distance from the screen's left and right
constexpr int kNoticeBottom = 54;  // and from its bottom

// The tinted layer of the status overlay (the last picture stays faintly visible).
class TintLayer final : public QWidget {
 public:
  explicit TintLayer(QWidget* parent) : QWidget(parent) {
    setAccessibleName(QStringLiteral("连接状态"));
  }
  void setTint(std::uint32_t rgb, double opacity) {
    tint_ = QColor::fromRgb(rgb);
    tint_.setAlphaF(static_cast<float>(opacity));
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), tint_);
  }

 private:
  QColor tint_;
};

// The remote cursor as a Qt cursor, for a program without the cursor exports: its pixels
// (blue, green, red, alpha in memory) scaled to the screen's ratio, nearest neighbour.
QCursor cursorOf(const RemoteCursor& cursor, qreal ratio) {
  const QImage image(cursor.rgba().data(), cursor.width(), cursor.height(), cursor.width() * 4,
                     QImage::Format_ARGB32);
  const QSize scaled(std::max(1, qRound(cursor.width() * ratio)),
                     std::max(1, qRound(cursor.height() * ratio)));
  QPixmap pixmap =
      QPixmap::fromImage(image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::FastTransformation));
  pixmap.setDevicePixelRatio(ratio);
  return QCursor(pixmap, cursor.hotX(), cursor.hotY());  // the hot spot in logical pixels
}

Qt::CursorShape shapeOf(PointerShape shape) {
  switch (shape) {
    case PointerShape::arrow:
      return Qt::ArrowCursor;
    case PointerShape::pointingHand:
      return Qt::PointingHandCursor;
    case PointerShape::openHand:
      return Qt::OpenHandCursor;
  }
  return Qt::ArrowCursor;
}

}  // namespace

ImageArea::ImageArea(detail::OrvixViewerState& state, DesktopCalls& desktop, QWidget* parent)
    : QWidget(parent), state_(state), desktop_(desktop) {
  setAccessibleName(QStringLiteral("远程画面"));
  setFocusPolicy(Qt::StrongFocus);
  // The secondary button is a remote right click: no menu of the program may open over
  // the picture (it would take the release and could end the program mid-session), and
  // both its press and its release come here.
  setContextMenuPolicy(Qt::PreventContextMenu);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);

  auto* tint = new TintLayer(this);
  overlay_ = tint;
  auto* column = new QVBoxLayout(overlay_);
  column->addStretch();
  overlayIcon_ = new QLabel(overlay_);
  overlayIcon_->setAlignment(Qt::AlignCenter);
  overlayIcon_->setPixmap(
      glyphIcon(Glyph::pause, Qt::white).pixmap(QSize(32, 32), devicePixelRatioF()));
  overlayIcon_->setAccessibleName(QStringLiteral("已暂停"));
  column->addWidget(overlayIcon_, 0, Qt::AlignHCenter);
  spinner_ = new BusySpinner(overlay_);
  spinner_->setAccessibleName(QStringLiteral("正在连接"));
  column->addWidget(spinner_, 0, Qt::AlignHCenter);
  overlayText_ = new QLabel(overlay_);
  overlayText_->setTextFormat(Qt::PlainText);  // error texts come from outside
  overlayText_->setAlignment(Qt::AlignCenter);
  overlayText_->setWordWrap(true);
  overlayText_->setObjectName(QStringLiteral("overlayText"));
  overlayText_->setStyleSheet(QStringLiteral("QLabel#overlayText { color: white; }"));
  column->addWidget(overlayText_);
  replaceInvite_ = new QPushButton(overlay_);
  connect(replaceInvite_, &QPushButton::clicked, this, [this] {
    if (const auto run = desktop_.replaceInvite()) run();
  });
  column->addWidget(replaceInvite_, 0, Qt::AlignHCenter);
  column->addStretch();
  overlay_->hide();

  notice_ = new QLabel(this);
  notice_->setTextFormat(Qt::PlainText);
  notice_->setAlignment(Qt::AlignCenter);
  notice_->setWordWrap(true);  // its width is the screen's
  notice_->setObjectName(QStringLiteral("viewerNotice"));
  notice_->setStyleSheet(QStringLiteral(
      "QLabel#viewerNotice { background: rgba(0, 0, 0, 190); color: white; padding: 6px 12px; }"));
  notice_->hide();
}

ViewInputs ImageArea::inputs() const { return state_.viewInputs(); }

std::optional<QPointF> ImageArea::map(QPointF position, bool clamp) const {
  return mapPoint(inputs(), state_.control(), position, clamp);
}

Gestures ImageArea::currentGestures() const {
  const ViewInputs in = inputs();
  const RemoteInput& input = state_.input();
  return gestures(state_.control(), input.desktop(), input.instant(),
                  imageLargerThanView(in.image, in.view, in.zoom, in.ratio));
}

void ImageArea::syncView() {
  const ViewInputs in = inputs();
  const QSizeF size = QSizeF(this->size());
  if (in.view != size || in.ratio != devicePixelRatioF()) {
    state_.setView(size, devicePixelRatioF());
    update();
  }
}

bool ImageArea::sameView(const ViewInputs& a, const ViewInputs& b) {
  return a.image == b.image && a.view == b.view && a.zoom == b.zoom && a.pan == b.pan &&
         a.ratio == b.ratio;
}

void ImageArea::refresh() {
  const QImage image = state_.image();
  const OrvixFrame* frame = state_.shownFrame();
  const ViewInputs in = inputs();
  const StatusOverlay overlay = state_.overlay();
  const bool viewKept = sameView(in, seen_) && overlay.shown == seenOverlay_;
  if (!viewKept) {
    update();
  } else if (image.cacheKey() != seenKey_) {
    const std::optional<Placement> at = place(in);
    const bool damageOnly = frame && frame->changes && seenSeq_ &&
                            frame->changedSince == seenSeq_ && at &&
                            at->filter == ImageFilter::none && in.zoom != kZoomFit;
    if (damageOnly) {
      QRegion damage;
      for (const ChangedRect& r : *frame->changes)
        damage += viewRectOf(in, QRect(static_cast<int>(r.x), static_cast<int>(r.y),
                                       static_cast<int>(r.width), static_cast<int>(r.height)))
                      .toAlignedRect();
      // A new frame's changes are painted now, with whatever else of the window waits for
      // paint, instead of an event-loop turn later (never from inside a paint of our own).
      if (painting_)
        update(damage);
      else
        repaint(damage);
    } else {
      update();
    }
  }
  seen_ = in;
  seenOverlay_ = overlay.shown;
  if (image.cacheKey() != seenKey_) {  // a frame without a new picture keeps the old one
    seenKey_ = image.cacheKey();
    seenSeq_ = frame && !image.isNull() ? std::optional<std::uint64_t>(frame->seq) : std::nullopt;
  }
  if (image.isNull()) painter_.clear();

  overlay_->setVisible(overlay.shown);
  if (overlay.shown) {
    static_cast<TintLayer*>(overlay_)->setTint(overlay.tint, overlay.opacity);
    overlayIcon_->setVisible(overlay.pauseIcon);
    spinner_->setVisible(!overlay.pauseIcon);
    overlayText_->setText(overlay.text);
    replaceInvite_->setVisible(overlay.replaceInviteShown);
    replaceInvite_->setText(overlay.replaceInviteText);
  }

  const std::optional<QString>& text = state_.notice() ? state_.notice() : state_.message();
  notice_->setVisible(text.has_value());
  if (text) {
    notice_->setText(*text);
    layoutOverlay();
    notice_->raise();
  }
  if (lastPointer_) updatePointer(*lastPointer_);
}

void ImageArea::layoutOverlay() {
  overlay_->setGeometry(rect());
  // The notice floats over the whole screen, not just this area: kNoticeSide from the
  // screen's left and right edges and kNoticeBottom from its bottom, above the footer.
  const QWidget* screen = parentWidget() != nullptr ? parentWidget() : this;
  const QPoint at = screen == this ? QPoint() : pos();
  const int width = std::max(0, screen->width() - 2 * kNoticeSide);
  const int height = notice_->heightForWidth(width);
  notice_->setGeometry(kNoticeSide - at.x(), screen->height() - kNoticeBottom - height - at.y(),
                       width, height);
}

void ImageArea::paintEvent(QPaintEvent* event) {
  const QScopedValueRollback inPaint(painting_, true);
  syncView();
  QPainter painter(this);
  const QImage image = state_.image();
  const ViewInputs in = inputs();
  // The decoder's pictures are opaque: where one covers all that is repainted (a damage
  // repaint at 1:1), the background under it needs no fill.
  const std::optional<Placement> at = image.isNull() ? std::nullopt : place(in);
  if (!at || !at->target.intersected(QRectF(rect())).contains(QRectF(event->rect())))
    painter.fillRect(rect(), kBackground);
  if (image.isNull()) return;
  painter_.paint(painter, image, in);
  painter.end();
  state_.framePainted();
}

void ImageArea::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  syncView();
  layoutOverlay();
}

ImageArea::~ImageArea() { endCursorSession(); }

void ImageArea::leaveEvent(QEvent* event) {
  endCursorSession();
  QWidget::leaveEvent(event);
}

void ImageArea::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  syncView();
}

void ImageArea::updatePointer(QPointF position) {
  const ViewInputs in = inputs();
  const RemoteInput& input = state_.input();
  const OrvixFrame* frame = state_.shownFrame();
  const bool hasImage = !state_.image().isNull();
  if (remoteCursorShown(state_.control(), input.desktop(), frame && frame->cursor, hasImage)) {
    const std::optional<Placement> at = place(in);
    if (at && at->target.intersected(QRectF(rect())).contains(position)) {
      showRemoteCursor(frame->cursor);
      return;
    }
  }
  endCursorSession();
  const bool larger = imageLargerThanView(in.image, in.view, in.zoom, in.ratio);
  setCursor(shapeOf(pointerShape(state_.control(), input.desktop(), larger)));
}

void ImageArea::showRemoteCursor(const RemoteCursorPtr& cursor) {
  if (CursorSession::native()) {
    // The program shows the cursor over its view; this area must not cover it with its own.
    if (!cursorSession_ || cursorSession_->cursor() != cursor) {
      cursorSession_.emplace(cursor);
      cursorSession_->activate();
    }
    unsetCursor();
    return;
  }
  const qreal ratio = devicePixelRatioF();
  if (cursor != cursorSource_ || ratio != cursorRatio_) {
    cursorSource_ = cursor;
    cursorRatio_ = ratio;
    remoteCursor_ = cursorOf(*cursor, ratio);
  }
  setCursor(remoteCursor_);
}

void ImageArea::endCursorSession() {
  if (!cursorSession_) return;
  cursorSession_->dispose();
  cursorSession_.reset();
}

void ImageArea::mousePressEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  const Gestures g = currentGestures();
  pressButton_ = event->button();
  pressPos_ = at;
  lastDragPos_ = at;
  dragging_ = false;
  livePressed_ = false;
  if (g.livePointer && event->buttons() == Qt::LeftButton) {
    if (const std::optional<QPointF> point = map(at)) {
      livePressed_ = true;
      state_.press(kMouseId, point);
    }
  }
  event->accept();
}

void ImageArea::mouseMoveEvent(QMouseEvent* event) {
  const QPointF at = event->position();
  lastPointer_ = at;
  updatePointer(at);
  const Gestures g = currentGestures();
  if (event->buttons() == Qt::NoButton) {
    if (g.hover)
      if (const std::optional<QPointF> point = map(at)) state_.hover(point);
    return;
  }
  if (livePressed_) {
    state_.motion(kMouseId, map(at, true));
    return;
  }
  if (pressButton_ != Qt::LeftButton) return;
  if (!dragging_ && (at - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
    dragging_ = true;
    if (g.wholeDrag) state_.dragStart(map(pressPos_));
  }
  if (dragging_ && g.panDrag) {
    state_.dragView(at - lastDragPos_);
    lastDragPos_ = at;
  }
}

void ImageArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != pressButton_) return;
  const QPointF at = event->position();
  const Gestures g = currentGestures();
  pressButton_ = Qt::NoButton;
  if (livePressed_) {
    livePressed_ = false;
    state_.release(kMouseId, map(at));
    return;
  }
  if (dragging_) {
    dragging_ = false;
    if (g.wholeDrag) state_.dragEnd(map(at));
    return;
  }
  if (event->button() == Qt::LeftButton && g.primaryTap) state_.tap(map(at));
  if (event->button() == Qt::RightButton && g.secondaryTap) state_.tap(map(at), true);
}

void ImageArea::wheelEvent(QWheelEvent* event) {
  const double dy = -event->angleDelta().y() / kWheelNotch * kNotchPixels;
  if (dy != 0) state_.scroll(map(event->position()), dy);
  event->accept();
}

void ImageArea::keyPressEvent(QKeyEvent* event) {
  if (state_.key(remoteKeyEvent(*event)) == KeyResult::handled)
    event->accept();
  else
    event->ignore();  // on to the screen's shortcuts
}

void ImageArea::keyReleaseEvent(QKeyEvent* event) {
  if (state_.key(remoteKeyEvent(*event)) == KeyResult::handled)
    event->accept();
  else
    event->ignore();
}

void ImageArea::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  if (dragging_ && currentGestures().wholeDrag) state_.dragCancel();
  dragging_ = false;
  livePressed_ = false;
  pressButton_ = Qt::NoButton;
  state_.cancelPointer();
}

bool ImageArea::focusNextPrevChild(bool) { return false; }

}  // namespace viewer
