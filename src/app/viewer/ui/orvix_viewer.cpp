/*
 * Stacks the two bars and the image area around one shared state and brings them up to date in
 * rebuild(), which the state's change signal, a resize, a show and a full-screen change all reach.
 * Keys go to the image area first and arrive here only when it passes them on. A filter on the
 * enclosing window returns the focus to the image area.
 */
#include "app/viewer/ui/orvix_viewer.h"

#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QVBoxLayout>

#include "app/viewer/ui/image_area.h"
#include "app/viewer/ui/viewer_bars.h"
#include "app/viewer/view_bars.h"
#include "app/viewer/viewer_state.h"

namespace viewer {

OrvixViewer::OrvixViewer(std::unique_ptr<detail::OrvixViewerState> state, DesktopCalls& desktop,
                         QWidget* parent)
    : QWidget(parent), state_(std::move(state)), desktop_(desktop) {
  setAccessibleName(QStringLiteral("Velmora 远程查看"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new ViewerTopBar(*state_, this);
  image_ = new ImageArea(*state_, desktop_, this);
  footer_ = new ViewerFooter(*state_, this);
  column->addWidget(bar_);
  column->addWidget(image_, 1);
  column->addWidget(footer_);
  setFocusProxy(image_);
  // Read before the first rebuild, which decides from it whether the bars are visible.
  fullscreen_ = desktop_.fullscreen();

  connect(state_.get(), &detail::OrvixViewerState::changed, this, &OrvixViewer::rebuild);
  connect(state_.get(), &detail::OrvixViewerState::focusRequested, image_,
          [this] { image_->setFocus(Qt::OtherFocusReason); });
  connect(bar_, &ViewerTopBar::refocus, image_, [this] { image_->setFocus(Qt::OtherFocusReason); });
  connect(footer_, &ViewerFooter::aboutRequested, this, &OrvixViewer::aboutRequested);
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
    connect(app, &QGuiApplication::applicationStateChanged, state_.get(),
            &detail::OrvixViewerState::applicationStateChanged);
  rebuild();
}

OrvixViewer::~OrvixViewer() {
  if (watchedWindow_ != nullptr && watchedWindow_ != this) watchedWindow_->removeEventFilter(this);
  // Nothing the state still signals may reach the widgets that go below.
  QObject::disconnect(state_.get(), nullptr, nullptr, nullptr);
  // The children must be deleted in this body: left to the base destructor they would go after
  // state_, which is destroyed as a member before the base class runs.
  state_->end();
  // The children read the state while they go: destroy them first.
  delete bar_;
  delete image_;
  delete footer_;
}

QWidget* OrvixViewer::imageArea() const { return image_; }
QWidget* OrvixViewer::topBar() const { return bar_; }
QWidget* OrvixViewer::footer() const { return footer_; }

void OrvixViewer::setLogo(QWidget* logo) { bar_->setLogo(logo); }

void OrvixViewer::rebuild() {
  desktop_.setRemoteKeyboard(state_->input().composing());
  // The picture first: a new frame's changes reach the screen before the bars' figures,
  // which follow with the next paint.
  image_->refresh();
  bar_->setVisible(!fullscreen_);
  footer_->setVisible(!fullscreen_);
  // Hidden bars are not rendered; leaving full screen goes through rebuild() again, so they catch
  // up then.
  if (!fullscreen_) {
    bar_->render(width());
    footer_->render(width());
  }
}

void OrvixViewer::keyPressEvent(QKeyEvent* event) {
  const std::optional<ScreenShortcut> action =
      screenShortcut(event->key(), desktop_.canFullscreen());
  if (!action) {
    // The base class ignores the key, which lets it travel on to the parent widget.
    QWidget::keyPressEvent(event);
    return;
  }
  switch (*action) {
    case ScreenShortcut::zoomFit:
      state_->zoom(kZoomFit);
      break;
    case ScreenShortcut::zoomOne:
      state_->zoom(kZoomOne);
      break;
    case ScreenShortcut::zoomTwo:
      state_->zoom(kZoomTwo);
      break;
    case ScreenShortcut::toggleFullscreen:
      // The layout stays as it is here; it changes once followFullscreen() sees the new flag.
      desktop_.toggleFullscreen();
      break;
  }
  event->accept();
}

void OrvixViewer::followFullscreen() {
  const bool now = desktop_.fullscreen();
  // An unchanged flag ends here, so repeated calls neither rebuild nor move the focus.
  if (now == fullscreen_) return;
  fullscreen_ = now;
  rebuild();
  takeFocus();
}

void OrvixViewer::takeFocus() {
  // Skipped while hidden, because showEvent() asks again.
  if (isVisible()) image_->setFocus(Qt::OtherFocusReason);
}

bool OrvixViewer::eventFilter(QObject* watched, QEvent* event) {
  // Also the state changes of full screen: the window manager may move the focus then.
  if (watched == watchedWindow_ &&
      (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowStateChange)) {
    takeFocus();
  }
  // The event is only observed; the window still handles it.
  return QWidget::eventFilter(watched, event);
}

void OrvixViewer::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Activation reaches the window this screen is in, not this widget.
  QWidget* top = window();
  // The screen may be shown again inside another window: the filter then moves along. One left on
  // this widget itself does nothing, as eventFilter() compares with watchedWindow_.
  if (top != watchedWindow_) {
    if (watchedWindow_ != nullptr && watchedWindow_ != this)
      watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    top->installEventFilter(this);
  }
  followFullscreen();
  // Needed even after followFullscreen(), which returns early when the flag is unchanged.
  rebuild();
  takeFocus();
}

void OrvixViewer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // What the bars show depends on the width.
  rebuild();
}

}  // namespace viewer
