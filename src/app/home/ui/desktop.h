// Desktop: the root screen. It renders its DesktopState: the connection home page while
// nothing is viewed, else the dark viewing frame (the viewing bar, compact below 530 wide
// and gone in full screen, above a new OrvixViewer for each connection). It shows the
// state's notices at the bottom of the window and opens the login dialog for it.
//
// Full screen is the one application flag (program_calls.h) that the frame and the viewer
// follow; when the window manager ends the window's full screen by itself (and it stays
// ended for kFullscreenSettleMs), the screen turns the flag off, so the program, the frame
// and the viewer agree again.
//
// The sharing side (its state, its widgets) is a SharePart that the screen makes and owns;
// the widgets it hands over stay its own: the page borrows them while it shows them.
// UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/home/desktop_state.h"

class QLabel;
class QTimer;

#include "app/viewer/ui/orvix_viewer.h"

#include "app/home/ui/connection_home.h"

namespace home {

// The sharing side's widgets for the home page and the viewing bar; each stays the
// sharing side's own, and the root screen borrows it while a page shows it.
class ShareWidgets {
 public:
  virtual ~ShareWidgets() = default;
  virtual QWidget* hostAccessPanel() = 0;    // HostAccess
  virtual QWidget* shareButton() = 0;        // the home page's share button
  virtual QWidget* transferButton() = 0;     // labelled file-transfer button
  virtual QWidget* barTransferButton() = 0;  // its icon form, for the bar
};

class Desktop;

// The sharing side of one root screen with its widgets, owned by that screen and made by
// it (SharePartFactory) before its state exists; it may keep the screen but must not use
// its state before stateReady().
class SharePart {
 public:
  virtual ~SharePart() = default;
  virtual ShareSide& side() = 0;
  virtual ShareWidgets& widgets() = 0;
  // The screen's state exists and is about to start.
  virtual void stateReady() = 0;
};
using SharePartFactory = std::function<std::unique_ptr<SharePart>(Desktop& screen)>;

class Desktop : public QWidget, public DesktopUi {
  Q_OBJECT

 public:
  static constexpr int kCompactBar = 530;
  static constexpr int kNoticeMs = 4000;
  // How long a window out of full screen while the flag is on must stay so before the
  // flag follows it.
  static constexpr int kFullscreenSettleMs = 1000;

  explicit Desktop(const SharePartFactory& sharing, QWidget* parent = nullptr);
  ~Desktop() override;

  DesktopState& state() { return *state_; }
  ConnectionHome* homePage() const { return home_; }
  viewer::OrvixViewer* viewerScreen() const { return viewer_; }
  QWidget* viewingBar() const { return bar_; }
  QString noticeText() const;

  void notice(const QString& text) override;
  // A notice shown for `ms` milliseconds (a copy's short confirmation).
  void notice(const QString& text, int ms);
  void openLogin(const QString& target, std::function<void(std::optional<QString>)> done) override;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  void showHome();
  void showViewing();
  void placeNotice();
  void checkFullscreenLeft();
  QWidget* buildBar();
  QWidget* buildHostPanel();
  // Takes the sharing side's widgets back out of the pages before a page goes.
  void releaseBorrowed();
  // Hides a page or bar and deletes it once the current event is handled.
  void retire(QWidget* widget);

  std::unique_ptr<SharePart> sharing_;  // first in, last out: the state uses it
  ShareSide& share_;
  ShareWidgets& widgets_;
  std::unique_ptr<DesktopState> state_;
  QWidget* page_ = nullptr;
  std::vector<QPointer<QWidget>> retired_;  // pages and bars waiting for deletion
  QPointer<ConnectionHome> home_;
  QPointer<viewer::OrvixViewer> viewer_;
  QPointer<QWidget> bar_;
  QPointer<QWidget> watchedWindow_;  // the window whose leaving full screen we follow
  QLabel* notice_;
  QTimer* noticeTimer_;
  QTimer* fullscreenCheck_;  // a window out of full screen while the flag is on
  bool shownOnce_ = false;
  bool builtViewing_ = false;
  bool builtCompact_ = false;
  bool builtFullscreen_ = false;
};

// The application's root screen (carries the viewer screen for viewing), sharing through
// the host library beside the executable.
Desktop* desktopShell(QWidget* parent = nullptr);

}  // namespace home
