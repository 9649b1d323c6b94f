#include "app/home/ui/desktop.h"

#include <QHBoxLayout>
#include <QHostInfo>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindowStateChangeEvent>

#include "app/controls/ui/glyph_icon.h"
#include "app/home/program_calls.h"
#include "app/home/ui/app_sharing.h"
#include "app/home/ui/connection_home.h"
#include "app/home/ui/fit_labels.h"
#include "app/home/ui/login_dialog.h"
#include "app/home/ui/orvix_about.h"
#include "app/net/endpoint.h"
#include "app/net/ui_clock.h"
#include "app/viewer/system_clipboard.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_session.h"
#include "app/viewer/viewer_state.h"

namespace home {

Desktop::Desktop(const SharePartFactory& sharing, QWidget* parent)
    : QWidget(parent),
      sharing_(sharing(*this)),
      share_(sharing_->side()),
      widgets_(sharing_->widgets()),
      state_(std::make_unique<DesktopState>(*this, share_, Connections::local())),
      notice_(new QLabel(this)),
      noticeTimer_(new QTimer(this)),
      fullscreenCheck_(new QTimer(this)) {
  fullscreenCheck_->setSingleShot(true);
  connect(fullscreenCheck_, &QTimer::timeout, this, &Desktop::checkFullscreenLeft);
  // Every style sheet here names the widget it is for: a bare one would reach every
  // widget inside, the viewer's layers included.
  notice_->setObjectName(QStringLiteral("desktopNotice"));
  notice_->setStyleSheet(
      QStringLiteral("QLabel#desktopNotice { background: #323232; color: #ffffff;"
                     " border-radius: 6px; padding: 10px 16px; }"));
  notice_->hide();
  noticeTimer_->setSingleShot(true);
  connect(noticeTimer_, &QTimer::timeout, notice_, &QLabel::hide);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  connect(state_.get(), &DesktopState::changed, this, &Desktop::rebuild);
  connect(&ProgramFlags::instance(), &ProgramFlags::fullscreenChanged, this, &Desktop::rebuild);
  sharing_->stateReady();
  state_->start();
  rebuild();
}

Desktop::~Desktop() {
  state_->end();
  releaseBorrowed();
  // The viewer and the home page go before the state they use.
  for (const QPointer<QWidget>& old : retired_) delete old.data();
  delete page_;
  page_ = nullptr;
}

void Desktop::retire(QWidget* widget) {
  if (widget == nullptr) return;
  // It may hold the sender of the event being handled (the connect field's Enter, the
  // bar's buttons): it goes once that event is done.
  widget->hide();
  if (QWidget* holder = widget->parentWidget(); holder != nullptr && holder->layout() != nullptr)
    holder->layout()->removeWidget(widget);
  std::erase_if(retired_, [](const QPointer<QWidget>& old) { return old.isNull(); });
  retired_.emplace_back(widget);
  widget->deleteLater();
}

QString Desktop::noticeText() const { return notice_->isVisible() ? notice_->text() : QString(); }

void Desktop::notice(const QString& text) { notice(text, kNoticeMs); }

void Desktop::notice(const QString& text, int ms) {
  notice_->setText(text);
  notice_->adjustSize();
  placeNotice();
  notice_->show();
  notice_->raise();
  noticeTimer_->start(ms);
}

void Desktop::placeNotice() {
  notice_->move((width() - notice_->width()) / 2, height() - notice_->height() - 24);
}

void Desktop::openLogin(const QString& target, std::function<void(std::optional<QString>)> done) {
  auto* dialog = new LoginDialog(target, {}, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::finished, this, [dialog, done = std::move(done)](int result) {
    done(result == QDialog::Accepted ? dialog->invitation() : std::nullopt);
  });
  dialog->open();
}

void Desktop::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (window() != watchedWindow_) {
    if (watchedWindow_ != nullptr) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = window();
    watchedWindow_->installEventFilter(this);
  }
  if (shownOnce_) return;
  shownOnce_ = true;
  // After the first frame has been drawn.
  QTimer::singleShot(0, this, [this] { state_->firstFrameDrawn(); });
}

bool Desktop::eventFilter(QObject* watched, QEvent* event) {
  // Out of full screen while the flag is on: not by us, who turn the flag off first. It
  // may be a step of the window manager's own on the way in (from maximised it ends that
  // state before it enters full screen): only a window still out after a while counts.
  if (watched == watchedWindow_ && event->type() == QEvent::WindowStateChange && fullscreen() &&
      static_cast<QWindowStateChangeEvent*>(event)->oldState().testFlag(Qt::WindowFullScreen)) {
    fullscreenCheck_->start(kFullscreenSettleMs);
  }
  return QWidget::eventFilter(watched, event);
}

void Desktop::checkFullscreenLeft() {
  if (watchedWindow_ == nullptr || !fullscreen()) return;
  const Qt::WindowStates now = watchedWindow_->windowState();
  if (now.testFlag(Qt::WindowFullScreen) || now.testFlag(Qt::WindowMinimized)) return;
  toggleFullscreen();
}

void Desktop::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeNotice();
  if (builtViewing_ && (width() < kCompactBar) != builtCompact_) rebuild();
}

void Desktop::rebuild() {
  const bool viewing = state_->viewing();
  if (viewing) {
    // The same connection keeps its viewer; the bar follows the width, full screen and
    // the share state.
    showViewing();
  } else {
    showHome();
  }
}

void Desktop::releaseBorrowed() {
  for (QWidget* w : {widgets_.hostAccessPanel(), widgets_.shareButton(), widgets_.transferButton(),
                     widgets_.barTransferButton()}) {
    if (w != nullptr && w->parent() != nullptr) {
      w->hide();
      w->setParent(nullptr);
    }
  }
}

void Desktop::showHome() {
  if (!builtViewing_ && home_) {
    // The page stays; only its host panel is made anew, taking the sharing side's panel
    // and share button from the old one. The transfer button stays where it is.
    for (QWidget* w : {widgets_.hostAccessPanel(), widgets_.shareButton()}) {
      if (w != nullptr && w->parent() != nullptr) {
        w->hide();
        w->setParent(nullptr);
      }
    }
    home_->setHostPanel(buildHostPanel());
    home_->setFacts({QHostInfo::localHostName(), share_.shareRunning(), state_->deviceId(),
                     state_->selectedKey(), state_->connections().hosts()});
    return;
  }
  setFocusProxy(nullptr);
  releaseBorrowed();
  retire(page_);
  viewer_ = nullptr;
  bar_ = nullptr;
  builtViewing_ = false;
  HomeActions actions;
  actions.clearSelection = [this] { state_->clearSelection(); };
  actions.connect = [this] { state_->connectTo(); };
  actions.hasInvite = [this](const QString& key) {
    return state_->connections().invite(key).has_value();
  };
  actions.open = [this](const QString& key) { state_->open(key); };
  actions.forget = [this](const QString& key) { state_->forget(key); };
  actions.about = [this] { showOrvixAbout(this); };
  actions.notice = [this](const QString& text, int ms) { notice(text, ms); };
  home_ = new ConnectionHome(state_->field(), actions, buildHostPanel(), widgets_.transferButton(),
                             this);
  page_ = home_;
  layout()->addWidget(page_);
  home_->setFacts({QHostInfo::localHostName(), share_.shareRunning(), state_->deviceId(),
                   state_->selectedKey(), state_->connections().hosts()});
  notice_->raise();
}

QWidget* Desktop::buildHostPanel() {
  auto* column = new QWidget();
  auto* rows = new QVBoxLayout(column);
  rows->setContentsMargins(0, 0, 0, 0);
  // Borrowed widgets come back hidden from their last page: shown again here.
  if (QWidget* access = widgets_.hostAccessPanel()) {
    rows->addWidget(access);
    access->show();
  }
  if (share_.startupConfigured())
    rows->addWidget(new QLabel(QStringLiteral("启动时自动共享主显示器"), column));
  if (QWidget* button = widgets_.shareButton()) {
    rows->addWidget(button);
    button->show();
  }
  if (share_.shareRunning()) {
    rows->addSpacing(12);
    if (share_.emergencyStopApplies()) {
      auto* line = new QLabel(QStringLiteral("在本机按 Ctrl+Alt+F10 可紧急停止共享"), column);
      line->setWordWrap(true);
      rows->addWidget(line);
    }
    auto* stop = new QPushButton(style()->standardIcon(QStyle::SP_MediaStop),
                                 QStringLiteral("停止共享"), column);
    stop->setFlat(true);
    stop->setObjectName(QStringLiteral("stopShare"));
    stop->setStyleSheet(QStringLiteral("QPushButton#stopShare { color: #b3261e; }"));
    connect(stop, &QPushButton::clicked, this, [this] { share_.stop(); });
    rows->addWidget(stop);
  }
  return column;
}

QWidget* Desktop::buildBar() {
  const bool compact = width() < kCompactBar;
  auto* bar = new QWidget();
  // The bar's own background; its buttons keep the style's look (text takes the palette's).
  bar->setObjectName(QStringLiteral("viewingBar"));
  bar->setStyleSheet(QStringLiteral("QWidget#viewingBar { background: #111a24; }"));
  auto* row = new QHBoxLayout(bar);
  if (!compact) {
    auto* icon = new QLabel(bar);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(20, 20));
    row->addWidget(icon);
  }
  const QString peer = share_.peerLabel(connection::endpoint());
  // One line cut with an ellipsis to whatever room the bar's buttons leave.
  auto* label = new ElidedLabel(peer, bar);
  label->setObjectName(QStringLiteral("peerLabel"));
  label->setToolTip(peer);
  row->addWidget(label, 1);
  const auto tool = [bar](QStyle::StandardPixmap icon, const QString& tip) {
    auto* b = new QToolButton(bar);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
  };
  if (canFullscreen()) {
    auto* full = tool(QStyle::SP_TitleBarMaxButton, QStringLiteral("全屏 / 退出全屏 F11"));
    // The style's title-bar glyph is dark grey, lost on the dark bar.
    full->setIcon(controls::glyphIcon(controls::Glyph::fullScreen,
                                      bar->palette().color(QPalette::ButtonText)));
    connect(full, &QToolButton::clicked, this, [] { toggleFullscreen(); });
    row->addWidget(full);
  }
  if (QWidget* transfer = widgets_.barTransferButton()) {
    row->addWidget(transfer);
    transfer->show();
  }
  const bool running = share_.shareRunning();
  auto* shareButton = tool(
      running ? QStyle::SP_DriveNetIcon : QStyle::SP_DesktopIcon,
      running ? QStringLiteral("管理共享 · ") + share_.shareMode() : QStringLiteral("共享本机"));
  shareButton->setEnabled(!share_.optionsLoading());
  connect(shareButton, &QToolButton::clicked, this, [this] { share_.share(); });
  row->addWidget(shareButton);
  if (compact) {
    auto* off = tool(QStyle::SP_DialogCancelButton, QStringLiteral("断开查看"));
    connect(off, &QToolButton::clicked, this, [this] { state_->disconnectView(); });
    row->addWidget(off);
  } else {
    auto* off = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton),
                                QStringLiteral("断开查看"), bar);
    connect(off, &QPushButton::clicked, this, [this] { state_->disconnectView(); });
    row->addWidget(off);
  }
  return bar;
}

void Desktop::showViewing() {
  builtCompact_ = width() < kCompactBar;
  builtFullscreen_ = fullscreen();
  releaseBorrowed();
  if (builtViewing_ && page_ != nullptr && viewer_) {
    retire(bar_);
    bar_ = nullptr;
    if (!builtFullscreen_) {
      bar_ = buildBar();
      static_cast<QVBoxLayout*>(page_->layout())->insertWidget(0, bar_);
    }
    viewer_->followFullscreen();
    return;
  }
  retire(page_);
  home_ = nullptr;
  builtViewing_ = true;
  page_ = new QWidget(this);
  // The page alone: the viewer's status overlay must stay a translucent tint over the picture.
  page_->setObjectName(QStringLiteral("viewingPage"));
  page_->setStyleSheet(QStringLiteral("QWidget#viewingPage { background: #0b131e; }"));
  auto* column = new QVBoxLayout(page_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (!builtFullscreen_) {
    bar_ = buildBar();
    column->addWidget(bar_);
  }
  static viewer::QtClipboard* clipboard = new viewer::QtClipboard;
  auto screenState = std::make_unique<viewer::detail::OrvixViewerState>(
      timing::qtClock(), viewer::orvixSessions(),
      viewer::detail::ViewerHooks{.desktop = &shellDesktopCalls(), .clipboard = clipboard});
  auto* screenStatePtr = screenState.get();
  viewer_ = new viewer::OrvixViewer(std::move(screenState), shellDesktopCalls(), page_);
  viewer_->setLogo(new OrvixLogo(36));
  connect(viewer_, &viewer::OrvixViewer::aboutRequested, this, [this] { showOrvixAbout(this); });
  column->addWidget(viewer_, 1);
  // The program gives this root the keyboard focus: while viewing it belongs to the viewer.
  setFocusProxy(viewer_);
  layout()->addWidget(page_);
  screenStatePtr->start();
  notice_->raise();
}

Desktop* desktopShell(QWidget* parent) {
  return new Desktop(
      [](Desktop& screen) {
        return std::make_unique<AppSharing>(screen, sharing::libraryEntries());
      },
      parent);
}

}  // namespace home
