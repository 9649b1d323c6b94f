#include "app/sharing/settings_edit.h"

#include <utility>

namespace sharing {

ShareSettingsInputs settingsInputs(const ShareSettingsRecord& record, bool sharing,
                                   const std::function<bool(const std::string&)>& privateAddress) {
  ShareSettingsInputs in;
  in.port = record.port.value_or(kDefaultSharePort);
  in.autoPort = record.autoPort;
  in.fixed = record.fixed;
  in.sharing = sharing;
  for (const std::string& ip : record.ips) {
    if (privateAddress && privateAddress(ip)) in.ips.push_back(ip);
  }
  in.startup = record.startup;
  return in;
}

void editSettings(const EditSettingsHooks& hooks) {
  const nlohmann::json prefs = hooks.readPreferences();
  const ShareSettingsRecord record = ShareSettingsRecord::read(prefs);
  if (record.failed || !record.port) {
    hooks.notice(QStringLiteral("无法读取共享设置。"));
    return;
  }
  auto inputs = settingsInputs(record, hooks.sharing(), hooks.privateAddress);
  // The hooks are copied: the dialog may close after the caller's copy is gone.
  hooks.openDialog(std::move(inputs), [hooks](std::optional<nlohmann::json> saved) {
    if (!saved || !hooks.mounted()) return;
    hooks.commit(*saved);
    hooks.notice(QStringLiteral("连接设置已保存"));
  });
}

void applySavedSettings(const nlohmann::json& record, ShareSettingsRecord& preferences,
                        std::optional<nlohmann::json>& access) {
  preferences = ShareSettingsRecord::read(record);
  if (access && access->is_object()) {
    const auto fixed = record.find("fixed");
    if (fixed != record.end()) (*access)["fixed"] = *fixed;
  }
}

}  // namespace sharing
