#include "app/home/share_link.h"

#include <memory>
#include <utility>

#include "app/sharing/host_requests.h"
#include "app/sharing/ipv4.h"
#include "app/sharing/local_request.h"
#include "app/sharing/share_choices.h"

namespace home {
namespace {

// Runs one save and hands its result to `done`; the coroutine owns its arguments.
QCoro::Task<> saveThenReport(sharing::HostEntries& entries, nlohmann::ordered_json request,
                             std::function<void(sharing::SaveResult)> done) {
  sharing::HostResult<nlohmann::json> saved =
      co_await sharing::saveShareSettings(entries, std::move(request));
  done(std::move(saved));
}

}  // namespace

LinkedShareSide::LinkedShareSide(sharing::ShareState& state, sharing::ShareFlow& flow)
    : state_(state), flow_(flow) {}

bool LinkedShareSide::shareRunning() const { return state_.shareUri.has_value(); }

QString LinkedShareSide::shareMode() const { return state_.shareMode(); }

bool LinkedShareSide::optionsLoading() const { return state_.loadingOptions; }

bool LinkedShareSide::emergencyStopApplies() const {
  return state_.shareScope == sharing::Scope::desktop || state_.aiActive();
}

bool LinkedShareSide::startupConfigured() const { return state_.preferences.startupListed; }

void LinkedShareSide::startupShare() {
  const sharing::ShareSettingsRecord& prefs = state_.preferences;
  if (!prefs.fixed || !prefs.startup) return;
  flow_.share(*prefs.startup);
}

void LinkedShareSide::share() { flow_.share(); }

void LinkedShareSide::stop() {
  state_.stop();
  state_.announce();  // the owner's update: its widgets, then the screen
}

QString LinkedShareSide::peerLabel(const QString& endpoint) const {
  return sharing::peerLabel(endpoint);
}

void LinkedShareSide::setEvents(Events events) { events_ = std::move(events); }

void LinkedShareSide::changed() const {
  if (events_.changed) events_.changed();
}

sharing::SaveSettings hostSettingsSave(sharing::HostEntries& entries) {
  return [&entries](nlohmann::ordered_json request, std::function<void(sharing::SaveResult)> done) {
    saveThenReport(entries, std::move(request), std::move(done));
  };
}

sharing::GeneratePassword sharePasswordIssue(sharing::ShareState& state,
                                             std::function<void()> changed) {
  return [&state, changed = std::move(changed)](std::uint32_t arg) {
    sharing::HostResult<nlohmann::json> issued = state.generate(arg);
    if (changed) changed();
    return issued;
  };
}

sharing::AccessDialogInputs accessDialogInputs(sharing::ShareState& state,
                                               std::function<void()> changed) {
  sharing::AccessDialogInputs in;
  in.deviceId = state.deviceId;
  if (state.access && state.access->is_object() && state.access->contains("password"))
    in.access = state.access;
  in.generate = sharePasswordIssue(state, std::move(changed));
  in.relayStatus = [&state] { return state.relayStatus(); };
  return in;
}

bool privateLanAddress(const std::string& text) {
  const sharing::HostResult<bool> inside = sharing::privateAddress(text);
  return inside.ok() && inside.value();
}

sharing::FileRequest hostFileRequest(sharing::HostEntries& entries) {
  return
      [&entries](const std::string& op, const nlohmann::ordered_json& args) -> sharing::FileReply {
        sharing::HostResult<nlohmann::json> reply =
            sharing::nativeRequest(entries, sharing::RequestEntry::file, op, args);
        if (!reply.ok()) return sharing::FileRequestError{reply.error().text()};
        return reply.take();
      };
}

}  // namespace home
