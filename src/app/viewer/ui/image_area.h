// ImageArea: the viewer screen's image area. It paints the state's picture with the
// PicturePainter, shows the status overlay and the floating notice, gives the pointer its
// shape (the remote cursor's over the picture when the state asks for it), and forwards
// pointer, wheel and key events, mapped to remote image pixels with mapPoint, to the
// state's input operations. Key events the state leaves unhandled go on to the parent
// (the screen's shortcuts). It holds the keyboard focus node of the screen; losing the
// focus cancels a held pointer. No context menu opens over it: the secondary button is
// the remote right click, and menu requests stop here instead of reaching the window.
//
// At 1:1 and 2x a new picture whose frame says where it changed since the picture shown
// repaints only that part of the area; anything else repaints the whole area.
//
// Owned by OrvixViewer; the state it reads must outlive it. UI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include <QCursor>
#include <QImage>
#include <QPointF>
#include <QWidget>

#include "app/viewer/remote_cursor.h"
#include "app/viewer/ui/busy_spinner.h"
#include "app/viewer/view_bars.h"
#include "app/viewer/view_geometry.h"

class QLabel;
class QPushButton;

namespace viewer {

namespace detail {
class OrvixViewerState;
}

class DesktopCalls;

class ImageArea : public QWidget {
  Q_OBJECT

 public:
  ImageArea(detail::OrvixViewerState& state, DesktopCalls& desktop, QWidget* parent = nullptr);
  ~ImageArea() override;

  // After every state update: repaints when the picture, zoom, pan or ratio changed,
  // updates the overlay, the notice and the pointer shape.
  void refresh();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void leaveEvent(QEvent* event) override;
  // Tab and Backtab are remote keys here, not focus moves.
  bool focusNextPrevChild(bool next) override;

 private:
  static bool sameView(const ViewInputs& a, const ViewInputs& b);
  ViewInputs inputs() const;
  std::optional<QPointF> map(QPointF position, bool clamp = false) const;
  Gestures currentGestures() const;
  void syncView();
  void updatePointer(QPointF position);
  void showRemoteCursor(const RemoteCursorPtr& cursor);
  void endCursorSession();
  void layoutOverlay();

  detail::OrvixViewerState& state_;
  DesktopCalls& desktop_;
  PicturePainter painter_;
  // What the last refresh took into account: a new picture of the frame after `seenSeq_`
  // in an unchanged unfiltered view repaints only where it changed; anything else
  // repaints the whole area.
  qint64 seenKey_ = 0;
  std::optional<std::uint64_t> seenSeq_;
  ViewInputs seen_;
  bool seenOverlay_ = false;

  QWidget* overlay_ = nullptr;
  QLabel* overlayIcon_ = nullptr;
  BusySpinner* spinner_ = nullptr;
  QLabel* overlayText_ = nullptr;
  QPushButton* replaceInvite_ = nullptr;
  QLabel* notice_ = nullptr;

  // The pointer gesture under way.
  Qt::MouseButton pressButton_ = Qt::NoButton;
  QPointF pressPos_;
  QPointF lastDragPos_;
  bool painting_ = false;  // inside paintEvent
  bool dragging_ = false;
  bool livePressed_ = false;
  std::optional<QPointF> lastPointer_;

  // The remote cursor: shown by the program through its exports when it has them, else as
  // this area's own cursor, rebuilt when the cursor or the screen's ratio changes.
  std::optional<CursorSession> cursorSession_;
  RemoteCursorPtr cursorSource_;
  qreal cursorRatio_ = 0;
  QCursor remoteCursor_;
};

}  // namespace viewer
