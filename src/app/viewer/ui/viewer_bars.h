// The viewer screen's top bar and footer as standard widgets (tool buttons, labels, a
// menu), so that every button and text is reachable through accessibility by its visible
// text or, for icon buttons, by their tooltip as accessible name. Each render() shows
// what topBar() / footer() computed for the state and the width; the buttons call the
// state's operations. Remote strings (the window title) are shown as plain text.
//
// Owned by OrvixViewer; the state must outlive them. UI thread only.
#pragma once

#include <array>
#include <functional>
#include <optional>

#include <QFont>
#include <QString>
#include <QWidget>

#include "app/controls/ui/glyph_icon.h"
#include "app/viewer/clipboard_exchange.h"
#include "app/viewer/resolution_menu_model.h"
#include "app/viewer/ui/steady_text.h"
#include "app/viewer/view_bars.h"

class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace viewer {

class KeyedButton;

namespace detail {
class OrvixViewerState;
}

class ViewerTopBar : public QWidget {
  Q_OBJECT

 public:
  ViewerTopBar(detail::OrvixViewerState& state, QWidget* parent = nullptr);
  void render(int width);
  // The application's logo, first in the bar while the brand shows; the bar takes it over
  // (a later logo replaces it).
  void setLogo(QWidget* logo);

 signals:
  // A button that acts on the remote side was used: the image area takes the focus back.
  void refocus();

 private:
  void fillResolutionMenu();

  detail::OrvixViewerState& state_;
  QWidget* logo_ = nullptr;
  QLabel* product_ = nullptr;
  QFrame* divider_ = nullptr;
  QLabel* title_ = nullptr;
  QToolButton* imeSwitch_ = nullptr;
  QToolButton* keysMode_ = nullptr;
  QToolButton* appSwitch_ = nullptr;
  QToolButton* control_ = nullptr;
  QLabel* readOnly_ = nullptr;
  QWidget* flexGap_ = nullptr;
  QWidget* fixedGap_ = nullptr;
  QToolButton* resolution_ = nullptr;
  QMenu* resolutionMenu_ = nullptr;
  std::optional<ResolutionMenuModel> menuModel_;
  std::array<KeyedButton*, 3> zoom_{};
  QWidget* pauseGap_ = nullptr;
  QToolButton* pause_ = nullptr;
  // What the bar shows now, so that render() touches only what changed.
  std::optional<TopBar> shown_;
  int shownWidth_ = -1;
  QString fullTitle_;
  int titleRoom_ = -1;
  QFont titleFont_;
  std::optional<bool> pauseShowsPlay_;
};

class ViewerFooter : public QWidget {
  Q_OBJECT

 public:
  ViewerFooter(detail::OrvixViewerState& state, QWidget* parent = nullptr);
  void render(int width);

 signals:
  void aboutRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Everything but the frame's figures.
  void renderItems(const Footer& f, const std::optional<ClipboardControl>& control);

  detail::OrvixViewerState& state_;
  QLabel* dot_ = nullptr;
  QLabel* status_ = nullptr;
  QLabel* size_ = nullptr;
  QToolButton* copyFollow_ = nullptr;
  QToolButton* clip_ = nullptr;
  controls::Glyph clipGlyph_ = controls::Glyph::clipboard;  // the glyph clip_ shows
  QMenu* clipMenu_ = nullptr;
  QToolButton* sound_ = nullptr;
  QLabel* scope_ = nullptr;
  QLabel* kind_ = nullptr;
  QLabel* controls_ = nullptr;
  QLabel* bytes_ = nullptr;
  QToolButton* latency_ = nullptr;
  QLabel* seq_ = nullptr;
  QToolButton* about_ = nullptr;
  std::optional<bool> statusAmber_;               // the dot's colour now
  SteadyText bytesText_, latencyText_, seqText_;  // the figures that change every frame
  // What the footer shows now, its figures aside, so that render() touches only what changed.
  std::optional<Footer> shown_;
  std::optional<ClipboardControl> shownControl_;
};

}  // namespace viewer
