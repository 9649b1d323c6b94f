#include "app/sharing/settings_edit.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace sharing {
namespace {

// Awaits the settings dialog: opens it on await and resumes inside its `closed` call with
// the saved record, or none. When `closed` runs while the dialog opens, nothing suspends.
// A dialog that goes away without calling `closed` (its owner deleted it) never resumes
// the task: the suspended task is destroyed with the last copy of the callback, so what
// awaits it waits on, as it would for a dialog still open, and nothing leaks.
class DialogClosed {
 public:
  using Open = std::function<void(ShareSettingsInputs inputs,
                                  std::function<void(std::optional<nlohmann::json>)> closed)>;

  DialogClosed(const Open& open, ShareSettingsInputs inputs)
      : open_(open), inputs_(std::move(inputs)) {}

  bool await_ready() const noexcept { return false; }
  bool await_suspend(std::coroutine_handle<> waiter) {
    auto callback = std::make_shared<Callback>(wait_);
    open_(std::move(inputs_),
          [callback](std::optional<nlohmann::json> record) { (*callback)(std::move(record)); });
    callback.reset();
    if (wait_->closed || wait_->dropped) return false;
    wait_->waiter = waiter;
    return true;
  }
  std::optional<nlohmann::json> await_resume() { return std::move(wait_->record); }

 private:
  struct Wait {
    bool closed = false;
    bool dropped = false;  // no copy of the callback is left
    std::optional<nlohmann::json> record;
    std::coroutine_handle<> waiter;
  };

  // The dialog's callback, shared by its copies.
  struct Callback {
    explicit Callback(std::shared_ptr<Wait> w) : wait(std::move(w)) {}
    Callback(const Callback&) = delete;
    Callback& operator=(const Callback&) = delete;
    ~Callback() {
      wait->dropped = true;
      if (!wait->closed && wait->waiter) std::exchange(wait->waiter, {}).destroy();
    }
    void operator()(std::optional<nlohmann::json> record) {
      if (wait->closed) return;
      wait->closed = true;
      wait->record = std::move(record);
      if (wait->waiter) std::exchange(wait->waiter, {}).resume();
    }
    std::shared_ptr<Wait> wait;
  };

  const Open& open_;
  ShareSettingsInputs inputs_;
  std::shared_ptr<Wait> wait_ = std::make_shared<Wait>();
};

}  // namespace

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

QCoro::Task<> editSettings(EditSettingsHooks hooks) {
  const ShareSettingsRecord record = ShareSettingsRecord::read(hooks.readPreferences());
  if (record.failed || !record.port) {
    hooks.notice(QStringLiteral("无法读取共享设置。"));
    co_return;
  }
  auto inputs = settingsInputs(record, hooks.sharing(), hooks.privateAddress);
  const std::optional<nlohmann::json> saved =
      co_await DialogClosed(hooks.openDialog, std::move(inputs));
  if (!saved || !hooks.mounted()) co_return;
  hooks.commit(*saved);
  hooks.notice(QStringLiteral("连接设置已保存"));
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
