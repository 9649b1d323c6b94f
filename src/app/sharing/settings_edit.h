// Editing the share settings from the root screen: read the record, open "密码与端口" on
// it, and apply the record a successful save returns. The root screen lends what it owns
// through EditSettingsHooks, so the steps run and are tested without it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>
#include <QString>
#include <nlohmann/json.hpp>

#include "app/sharing/settings_record.h"
#include "app/sharing/settings_state.h"

namespace sharing {

struct EditSettingsHooks {
  std::function<nlohmann::json()> readPreferences;         // the record, or {"error": "settings"}
  std::function<bool()> sharing;                           // a share is running
  std::function<bool(const std::string&)> privateAddress;  // false for a text that is no IP
  // Opens the dialog on `inputs` (it saves by itself) and calls `closed` once: with the
  // saved record, or with none on "取消". A later call is ignored.
  std::function<void(ShareSettingsInputs inputs,
                     std::function<void(std::optional<nlohmann::json> record)> closed)>
      openDialog;
  std::function<bool()> mounted;  // the root screen is still shown
  // One screen update that applies `record` (applySavedSettings).
  std::function<void(const nlohmann::json& record)> commit;
  std::function<void(const QString& text)> notice;
};

// The dialog's inputs from a record: autoPort and fixed only when exactly true, the
// private addresses among "ips".
ShareSettingsInputs settingsInputs(const ShareSettingsRecord& record, bool sharing,
                                   const std::function<bool(const std::string&)>& privateAddress);

// The root screen's settings step: a record that failed to read or names no port gives the notice
// "无法读取共享设置。" and no dialog; a saved record is committed (while mounted) and
// "连接设置已保存" shown. A dialog closed without a record changes nothing.
// The task starts at once and completes inside the dialog's `closed` call, after the commit
// (at once when no dialog opens), so a caller awaiting it goes on before the dialog's close
// returns. It keeps its copy of the hooks until then.
QCoro::Task<> editSettings(EditSettingsHooks hooks);

// The root screen's update for a saved record: its reading becomes `preferences`, and a
// held access state takes its "fixed" as it stands. Only a record the dialog accepted gets
// here.
void applySavedSettings(const nlohmann::json& record, ShareSettingsRecord& preferences,
                        std::optional<nlohmann::json>& access);

}  // namespace sharing
