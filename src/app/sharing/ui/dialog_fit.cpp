/*
 * Sizes a dialog from the content of its scroll area by means of a helper object that is a child
 * of the dialog. The helper filters the dialog's show event and the content's layout requests; the
 * first fits at once, the second through a zero timer that merges bursts into one pass. A pass
 * measures the content, fixes the scroll area's height, measures the dialog around it, and takes
 * back whatever exceeds the screen.
 */
#include "app/sharing/ui/dialog_fit.h"

#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

namespace sharing {
namespace {

// Room for the window manager's title bar and borders (at least; the frame is known only
// once the dialog is on the screen).
constexpr int kFrameGuess = 40;
// The least of the column a short screen still shows.
constexpr int kLeastBody = 80;

// A wrapping widget reports its height for the given width; others give -1 or 0 here and fall back
// to their size hint. The minimum height wins over both.
int heightFor(const QWidget& widget, int width) {
  const int h = widget.hasHeightForWidth() ? widget.heightForWidth(width) : -1;
  return std::max(h > 0 ? h : widget.sizeHint().height(), widget.minimumHeight());
}

class ContentFit final : public QObject {
 public:
  ContentFit(QDialog& dialog, QScrollArea& scroll) : QObject(&dialog), dialog_(dialog) {
    setObjectName(QStringLiteral("sharing-content-fit"));
    dialog_.installEventFilter(this);
    follow(scroll);
  }

  // Moves the event filter to the scroll area's present widget. It only schedules a pass, so the
  // caller may still be building the dialog when it calls this.
  void follow(QScrollArea& scroll) {
    scroll_ = &scroll;
    QWidget* content = scroll.widget();
    if (content != content_) {
      if (content_) content_->removeEventFilter(this);
      content_ = content;
      if (content_) content_->installEventFilter(this);
    }
    schedule();
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &dialog_ && event->type() == QEvent::Show) {
      fit();  // before QDialog places itself over its parent
    } else if (watched == content_ && event->type() == QEvent::LayoutRequest) {
      schedule();
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void schedule() {
    if (pending_) return;
    pending_ = true;
    // The helper is the timer's context, so a pass still waiting when the dialog is destroyed is
    // dropped.
    QTimer::singleShot(0, this, [this] { fit(); });
  }

  QRect freeArea() const {
    const QScreen* screen = dialog_.screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect(0, 0, 1 << 15, 1 << 15);
  }

  void fit() {
    pending_ = false;
    // The content may have been deleted or swapped since the pass was scheduled; a swapped one is
    // measured only after follow() has seen it.
    if (!scroll_ || !content_ || scroll_->widget() != content_) return;
    // Brings the size hints read below up to date with changes still pending in the layout.
    if (QLayout* column = content_->layout()) column->activate();
    const int width = std::max(content_->minimumWidth(), content_->sizeHint().width());
    const int body = heightFor(*content_, width);
    const int frame = scroll_->frameWidth() * 2;
    const QRect area = freeArea();
    const int decoration =
        std::max(kFrameGuess, dialog_.frameGeometry().height() - dialog_.height());

    scroll_->setMinimumWidth(width + frame);
    // Must come before the outer layout is activated, as the dialog's height is measured with this
    // value in it.
    scroll_->setFixedHeight(body + frame);
    QLayout* outer = dialog_.layout();
    if (outer == nullptr) return;
    outer->activate();
    int total = heightFor(dialog_, dialog_.sizeHint().width());
    // Example: a body of 900 with 120 around it gives 1020; with 40 for the frame on a free height
    // of 1000, over is 60, and the body is cut to 840.
    const int over = total + decoration - area.height();
    if (over > 0) {
      // A short screen: the column scrolls, with room for its scroll bar.
      scroll_->setMinimumWidth(width + frame + scroll_->verticalScrollBar()->sizeHint().width());
      scroll_->setFixedHeight(std::max(body + frame - over, kLeastBody));
      outer->activate();
      total = heightFor(dialog_, dialog_.sizeHint().width());
    }
    dialog_.resize(std::max(dialog_.sizeHint().width(), dialog_.minimumSizeHint().width()), total);
    if (!dialog_.isVisible()) return;
    // A shown dialog that grew stays on its screen.
    QRect placed = dialog_.frameGeometry();
    if (placed.bottom() > area.bottom()) placed.moveBottom(area.bottom());
    // The top is corrected after the bottom, so a dialog taller than the area keeps its title bar
    // in reach and runs off below.
    if (placed.top() < area.top()) placed.moveTop(area.top());
    if (placed.topLeft() != dialog_.frameGeometry().topLeft()) dialog_.move(placed.topLeft());
  }

  QDialog& dialog_;
  QPointer<QScrollArea> scroll_;
  QPointer<QWidget> content_;
  bool pending_ = false;
};

}  // namespace

void fitToContent(QDialog& dialog, QScrollArea& scroll) {
  // The object name marks the helper, so a second call reuses it instead of adding another filter.
  // No other direct child of the dialog may carry this name, because the cast below relies on it.
  QObject* fit =
      dialog.findChild<QObject*>(QStringLiteral("sharing-content-fit"), Qt::FindDirectChildrenOnly);
  if (fit == nullptr) {
    new ContentFit(dialog, scroll);
  } else {
    static_cast<ContentFit*>(fit)->follow(scroll);
  }
}

}  // namespace sharing
