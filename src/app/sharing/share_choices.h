// The decisions of the share flow as plain functions and classes: the choices of one run
// and their defaults, the share dialog's edits and texts, the effective permissions, the
// start call they lead to, the confirmation and manage texts, the share button's text and
// the viewer bar's peer label. Widgets only render these and forward the user's choices.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "app/sharing/share_options.h"
#include "app/sharing/share_state.h"

namespace sharing {

extern const char* const kStopKeyHint;  // "在本机按 Ctrl+Alt+F10 可紧急停止共享"

// The choices of one run of the share flow, owned by that run.
struct ShareChoices {
  ShareOptions options;
  int monitor = 0;                 // index into options.monitors
  std::optional<QString> address;  // none: this PC only
  std::uint32_t window = 0;        // xid
  Scope scope = Scope::window;
  bool control = false;
  bool ai = false;
  bool audio = false;
  bool clipboard = false;

  bool desktop() const { return scope == Scope::desktop; }
  const ShareWindow* chosenWindow() const;
  QString monitorText() const;  // monitorLabel of the chosen monitor, empty when none
};

// Index of the first primary monitor, or none.
std::optional<int> primaryMonitor(const ShareOptions& options);

// The defaults of a run (desktop when there is a monitor, unless there is no address and
// there is a window), on the monitor `primary`.
ShareChoices defaultChoices(ShareOptions options, int primary);

// Keeps ai only for a window shared on a LAN address, and control only where it may be
// granted: for ai, a desktop on a LAN address, or windows shared on this PC only.
void applyEffective(ShareChoices& choices);

// The start call of a run, after applyEffective.
struct StartCall {
  enum class Entry { monitor, ai, window } entry = Entry::window;
  std::uint64_t key = 0;   // monitor
  std::uint32_t xid = 0;   // ai, window
  std::uint32_t ipv4 = 0;  // ai: the bound address
  std::uint32_t mode = 0;  // window: 1 all visible windows
  std::uint32_t flags = 0;
};
StartCall startCall(const ShareChoices& choices, std::uint32_t bound);

// The share dialog ("共享本机") as a model: every edit the dialog offers and the texts it
// shows. It edits the run's choices in place.
class ShareDialogModel {
 public:
  ShareDialogModel(ShareChoices& choices, const ShareSettingsRecord& preferences)
      : c_(choices), preferences_(preferences) {}

  const ShareChoices& choices() const { return c_; }
  ShareChoices& choices() { return c_; }
  void setPreferences(const ShareSettingsRecord& preferences) { preferences_ = preferences; }

  bool windowSegmentEnabled() const { return !c_.options.windows.empty(); }
  bool desktopSegmentEnabled() const { return !c_.options.monitors.empty(); }
  void chooseSegment(bool desktop);
  void chooseMonitor(int index);
  void chooseWindow(std::uint32_t xid);
  // An index into options.addresses, or none for "仅本机 / 手动转发".
  void chooseAddress(std::optional<int> index);
  void setAllWindows(bool on);
  void setControl(bool on);
  void setAi(bool on);
  void setAudio(bool on) { c_.audio = on; }
  void setClipboard(bool on) { c_.clipboard = on; }

  // Which permissions block the dialog shows.
  enum class Permissions { localDesktop, localWindows, lanDesktop, lanWindow };
  Permissions permissions() const;

  QString windowItem(const ShareWindow& window) const;  // title + "  #" + xid
  QStringList addressItems() const;               // the addresses, then "仅本机 / 手动转发"
  int addressIndex() const;                       // the chosen item of addressItems()
  std::optional<QString> portButtonText() const;  // with an address and not ai
  QString controlText() const;
  QString controlDetail() const;
  QString confirmText() const;

 private:
  ShareChoices& c_;
  ShareSettingsRecord preferences_;
};

// The preferences' "port", or 21118 when absent.
int preferredPort(const ShareSettingsRecord& preferences);

// Confirmations and the port dialog.
QString aiConfirmTitle(bool control);
QString aiConfirmText(const ShareChoices& choices);
QString aiConfirmButton(bool control);
QString desktopConfirmText(const ShareChoices& choices);
QString portDialogTitle(int port);

// Invitation kinds and their parts.
enum class InviteKind { ai, lan, local };
InviteKind inviteKind(const std::string& uri);
QString authority(const std::string& uri);       // "host:port" after "://", up to "/" or "#"
QString browserLink(const std::string& uri);     // "https://" + authority + "/#web=" + token
QString certificatePin(const std::string& uri);  // the fragment's first part, upper case

// The manage dialog ("正在共享 · ...") for the invitation u the share held when it opened.
struct ManageTexts {
  QString title;
  QString firstLine;
  std::optional<QString> monitorLine;  // desktop shares
  bool stopKeyHint = false;            // desktop and AI shares
  QString copyButton;                  // "复制 AI 邀请" or "复制邀请链接"
  bool lan = false;                    // the access button, the browser link and the pin
};
ManageTexts manageTexts(const ShareState& state, const std::string& uri);

// The home page's share button.
struct ShareButtonLook {
  QString text;
  bool broadcast = false;  // the broadcast icon (sharing), else the screen-share icon
  bool enabled = true;
};
ShareButtonLook shareButton(const ShareState& state);

// The viewer bar's text naming the connected peer of `endpoint`.
QString peerLabel(const QString& endpoint);

}  // namespace sharing
