// The four plain wrappers that the sharing screens (share flow, settings dialog, access
// dialogs, file transfer) use to reach the host library. Each takes the entry table, so
// tests pass a fake one; production code passes libraryEntries().
#pragma once

#include <cstdint>
#include <string_view>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "app/sharing/host_reply.h"

namespace sharing {

// The argument-less list entries and the reply member each one carries.
enum class ListEntry { windows, addresses, monitors };  // host_list, host_addresses, host_monitors

// The list member of a list entry's reply. A refusal by the host (HostError)
// gives an empty list; a load failure, a bad reply or a member that is no list fails.
// Blocking: call it off the UI thread.
HostResult<nlohmann::json> options(HostEntries& entries, ListEntry which);

// host_access(arg) read through result(): the AccessState object.
// arg 0xFFFFFFFF queries, 0 issues a one-time password for the LAN only, a device ID
// issues one and registers this PC at the relay under it.
inline constexpr std::uint32_t kAccessQuery = 0xFFFFFFFFu;
HostResult<nlohmann::json> issue(HostEntries& entries, std::uint32_t arg);

// The share settings record (vl_settings "read"); any failure gives
// {"error":"settings"}. The record is not judged by its "ok".
nlohmann::json readPreferences(HostEntries& entries);

// `saveShareSettings`: vl_settings "save" with `record`'s members in their order, run on a
// worker thread; completes on the UI thread with the reply object or the failure. The
// record (it may hold a password) is wiped on the worker once the request is sent.
QCoro::Task<HostResult<nlohmann::json>> saveShareSettings(HostEntries& entries,
                                                          nlohmann::ordered_json record);

}  // namespace sharing
