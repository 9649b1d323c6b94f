#include "app/sharing/host_requests.h"

#include <openssl/crypto.h>

#include <memory>
#include <string>

#include "app/sharing/local_request.h"
#include "app/sharing/worker.h"

namespace sharing {

namespace {

struct ListCall {
  const char* entry;
  const char* member;
};

ListCall listCall(ListEntry which) {
  switch (which) {
    case ListEntry::windows:
      return {"host_list", "windows"};
    case ListEntry::addresses:
      return {"host_addresses", "addresses"};
    case ListEntry::monitors:
      break;
  }
  return {"host_monitors", "monitors"};
}

// Overwrites every text of `value` before it is freed.
void wipe(nlohmann::ordered_json& value) {
  if (value.is_string()) {
    auto& text = value.get_ref<std::string&>();
    OPENSSL_cleanse(text.data(), text.size());
  } else if (value.is_structured()) {
    for (auto& member : value) wipe(member);
  }
}

}  // namespace

HostResult<nlohmann::json> options(HostEntries& entries, ListEntry which) {
  const ListCall call = listCall(which);
  if (auto ready = need(entries, call.entry); !ready) return ready.error();
  char* reply = which == ListEntry::windows     ? entries.list()
                : which == ListEntry::addresses ? entries.addresses()
                                                : entries.monitors();
  auto read = result(entries, reply);
  if (!read) {
    if (read.error().kind == HostFailure::Kind::host) return nlohmann::json::array();
    return read.error();
  }
  const auto member = read->find(call.member);
  if (member == read->end() || !member->is_array()) return HostFailure::format("not_list");
  return *member;
}

HostResult<nlohmann::json> issue(HostEntries& entries, std::uint32_t arg) {
  if (auto ready = need(entries, "host_access"); !ready) return ready.error();
  return result(entries, entries.access(arg));
}

nlohmann::json readPreferences(HostEntries& entries) {
  auto read = nativeRequest(entries, RequestEntry::settings, "read");
  if (!read) return nlohmann::json{{"error", "settings"}};
  return read.take();
}

QCoro::Task<HostResult<nlohmann::json>> saveShareSettings(HostEntries& entries,
                                                          nlohmann::ordered_json record) {
  auto held = std::make_shared<nlohmann::ordered_json>(std::move(record));
  co_return co_await onWorker([&entries, held] {
    auto reply = nativeRequest(entries, RequestEntry::settings, "save", *held);
    wipe(*held);
    return reply;
  });
}

}  // namespace sharing
