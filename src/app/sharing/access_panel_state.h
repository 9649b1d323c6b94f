// The state behind the home page's access panel: how a peer logs in to the running LAN
// share (address, temporary password and its remaining time, viewers, safety code, relay
// switch) and the button to "密码与端口". The panel has no life of its own: the root screen
// hands it new inputs on every update, and only `shown` survives them, while the password
// stays the same. A shown password hides again after 15 seconds on the given clock.
//
// One thread: the UI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/ui_clock.h"
#include "app/sharing/settings_record.h"

namespace sharing {

struct HostAccessInputs {
  QString address;  // the previewed LAN address ("ip:port"), empty for none
  bool fixed = false;
  bool sharing = false;
  std::optional<nlohmann::json> access;  // the root screen's access state
  int relayState = 0;
};

// The panel's inputs from the root screen's state: "fixed" is the access state's when it has
// one, else whether the settings record's "fixed" is true.
HostAccessInputs hostAccessInputs(QString address, bool sharing,
                                  std::optional<nlohmann::json> access,
                                  const ShareSettingsRecord& preferences, int relayState);

struct HostAccessActions {
  std::function<void()> settings;            // opens "密码与端口"
  std::function<void(bool relay)> relay;     // a new password, with or without the relay
  std::function<bool(const QString&)> copy;  // to the clipboard; false when refused
  std::function<void(const QString& text, int ms)> notice;
};

// What the panel shows, top to bottom.
struct HostAccessView {
  bool inviteOnly = false;  // only "当前共享仅支持邀请连接", then the settings button
  QString address;          // "暂无可用网卡" when there is none
  bool copyAddress = false;
  bool fixed = false;                // "固定密码已启用"
  bool hasAccess = false;            // else "开启局域网共享后自动生成"
  bool hasPassword = false;          // else "已使用或过期"
  QString password;                  // grouped when shown, else the mask
  QString toggleText;                // "显示临时密码" / "隐藏临时密码"
  std::optional<QString> remaining;  // "单次有效 · 剩余 N 分钟"
  std::optional<QString> viewers;
  std::optional<QString> safetyCode;
  QString relayLine;
  bool relayOn = false;
};

class HostAccessState {
 public:
  static constexpr int kHideMs = 15'000;
  static constexpr int kNoticeMs = 1'000;

  HostAccessState(timing::UiClock& clock, HostAccessActions actions, std::function<void()> changed);
  ~HostAccessState();
  HostAccessState(const HostAccessState&) = delete;
  HostAccessState& operator=(const HostAccessState&) = delete;

  // New inputs from the root screen; a changed password hides it at once. The copy of the
  // previous inputs is wiped.
  void update(HostAccessInputs inputs);

  void toggle();           // show or hide the password
  void copyAddress();      // "复制地址"
  void copyPassword();     // "复制临时密码"
  void regenerate();       // "重新生成临时密码", keeping the relay mode
  void setRelay(bool on);  // the relay switch
  void openSettings();     // "密码与端口"

  bool shown() const { return shown_; }
  HostAccessView view() const;

 private:
  void copy(const QString& text);
  void changed();

  HostAccessActions actions_;
  std::function<void()> changed_;
  HostAccessInputs inputs_;
  bool shown_ = false;
  std::unique_ptr<timing::UiTimer> hideTimer_;
};

}  // namespace sharing
