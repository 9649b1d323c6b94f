// ConnectionHome: the page the root screen shows while nothing is viewed: this machine
// (name, device ID with a copy button, the host panel), the connect field, the file
// transfer button and the recent connections. It holds no connection logic: every action
// calls back into the root screen, and everything it shows is handed to it (setFacts at
// every root build). Its own state is the recent list's view mode and whether a link in
// the field is shown in clear. Layout decisions come from home::layout.
//
// The connect field mirrors the root screen's ConnectField. The page owns the host panel
// it is given; the transfer button is borrowed (its owner takes it back before the page
// goes). UI thread only.
#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include "app/home/connect_field.h"

class QLineEdit;
class QAction;
class QScrollArea;

namespace home {

class RecentList;

struct HomeFacts {
  QString deviceName;
  bool sharing = false;
  QString deviceId;
  std::optional<QString> selected;
  QStringList hosts;
  bool operator==(const HomeFacts&) const = default;
};

struct HomeActions {
  std::function<void()> clearSelection;
  std::function<void()> connect;
  std::function<bool(const QString&)> hasInvite;
  std::function<void(const QString&)> open;
  std::function<void(const QString&)> forget;
  std::function<void()> about;
  std::function<void(const QString&, int ms)> notice;  // a short message at the bottom
};

class ConnectionHome : public QWidget {
  Q_OBJECT

 public:
  ConnectionHome(ConnectField& field, HomeActions actions, QWidget* hostPanel,
                 QWidget* transferButton, QWidget* parent = nullptr);

  // Builds the page anew when the facts differ from those shown (the field keeps its focus
  // and each column its scroll position).
  void setFacts(HomeFacts facts);
  // Replaces the host panel (the old one is deleted), in place when the page shows one.
  void setHostPanel(QWidget* panel);
  bool grid() const { return grid_; }
  bool revealed() const { return revealed_; }
  QLineEdit* connectEdit() const { return edit_; }
  RecentList* recentList() const { return recent_; }
  // The connect field shows its compact form (the remote section is narrower than 330).
  bool compactField() const { return compact_; }
  // The paste button's action (reads the clipboard).
  void paste();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The arrangement a width gets; the page is built anew only when it changes.
  struct Shape {
    bool twoColumns = false;
    bool aboutLabelled = false;
    bool footerNote = false;
    bool operator==(const Shape&) const = default;
  };
  static Shape shapeFor(int width);

  void takeFocus();
  void rebuild();
  void syncField();
  QWidget* topBar();
  QWidget* localSection();
  QWidget* remoteSection();
  QWidget* footer();

  ConnectField& field_;
  HomeActions actions_;
  HomeFacts facts_;
  QPointer<QWidget> hostPanel_;
  QPointer<QWidget> transferButton_;
  QLineEdit* edit_;
  QAction* revealAction_ = nullptr;
  QAction* clearAction_ = nullptr;
  QAction* hintIcon_ = nullptr;
  QWidget* content_ = nullptr;
  QWidget* remote_ = nullptr;         // the remote section: its width decides the field's form
  QScrollArea* leftPanel_ = nullptr;  // the two-column layout's local panel
  RecentList* recent_ = nullptr;
  Shape builtShape_;
  bool compact_ = false;
  bool grid_ = true;
  bool revealed_ = false;
  bool focusWanted_ = false;  // the field asked for the focus before it was shown
};

}  // namespace home
