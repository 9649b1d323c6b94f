// DesktopState: the root screen's decisions, without widgets. It chooses between the
// home page and the viewing frame, connects (straight for a pasted invitation, through
// the login dialog for a typed device ID or LAN address) and disconnects, owns the saved
// connections, this machine's device ID and the connect field, and fills the desktop
// program hooks (first image, replace invitation, window close) while it is started.
//
// The screen that renders it implements DesktopUi; the sharing side is a ShareSide
// (borrowed, outliving the state). changed() fires after every state update; the screen
// rebuilds. Every continuation (the login dialog's result) runs only while the state is
// started. UI event loop only.
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include "app/home/connect_field.h"
#include "app/home/connections.h"
#include "app/home/share_side.h"

namespace home {

// What the state asks of its screen.
class DesktopUi {
 public:
  virtual ~DesktopUi() = default;
  // A short notice at the bottom of the window.
  virtual void notice(const QString& text) = 0;
  // Opens the login dialog for `target`; `done` gets its invitation, or none when it was
  // cancelled. `done` may run after the state has gone: it checks itself.
  virtual void openLogin(const QString& target,
                         std::function<void(std::optional<QString>)> done) = 0;
};

class DesktopState : public QObject {
  Q_OBJECT

 public:
  // The notices of the home page's connect.
  static QString mismatchNotice() {
    return QStringLiteral("邀请地址和所选设备不一致。请确认设备或取消选择。");
  }
  static QString ownIdNotice() { return QStringLiteral("请输入对方的设备 ID。"); }
  static QString invalidNotice() {
    return QStringLiteral("请输入 9 位设备 ID、局域网 IP 或完整邀请链接。");
  }
  static QString oldRecordNotice() {
    return QStringLiteral("旧记录没有保存端口，请确认或修改端口后连接。");
  }
  static constexpr int kDefaultPort = 21118;

  // Viewing starts when the process-wide endpoint is set. `deviceIds` gives this
  // machine's device ID on first use (localDeviceId by default).
  DesktopState(DesktopUi& ui, ShareSide& share, Connections connections,
               std::function<QString()> deviceIds = {}, QObject* parent = nullptr);
  ~DesktopState() override;

  // Mounting: the close notice (when the program exports it) and the two hooks.
  void start();
  // Unmounting, in order: the close notice removed, hooks cleared, a running share stopped.
  void end();
  bool started() const { return started_; }

  bool viewing() const { return viewing_; }
  const std::optional<QString>& selectedKey() const { return selected_; }
  const QString& deviceId();
  Connections& connections() { return connections_; }
  ConnectField& field() { return field_; }
  ShareSide& share() { return share_; }

  // The home page's callbacks.
  void clearSelection();
  void connectTo(std::optional<QString> invitation = std::nullopt);
  void open(const QString& key);
  void forget(const QString& key);
  // The viewing frame's disconnect, the viewer's replace-invitation action, the viewer's
  // first image, the program's main-window close.
  void disconnectView();
  void replaceInvitation();
  void observed();
  void windowClosed();
  // After the first frame was drawn: the start-up share, once, unless viewing at start.
  void firstFrameDrawn();

 signals:
  void changed();

 private:
  void update(const std::function<void()>& change);
  void finishConnect(const QString& text);

  DesktopUi& ui_;
  ShareSide& share_;
  Connections connections_;
  std::function<QString()> deviceIds_;
  std::optional<QString> deviceId_;
  ConnectField field_;
  std::optional<QString> selected_;
  bool viewing_;
  bool viewingAtStart_;
  bool started_ = false;
  bool closeListener_ = false;
  bool firstFrameSeen_ = false;
};

}  // namespace home
