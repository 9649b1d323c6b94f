// What this PC can share: the windows, the LAN addresses and the monitors the host lists,
// read together on a worker thread.
#pragma once

#include <cstdint>
#include <vector>

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "app/sharing/host_reply.h"

namespace sharing {

struct ShareWindow {
  std::uint32_t xid = 0;
  QString title;
};

struct ShareMonitor {
  std::uint64_t key = 0;
  bool primary = false;
  double width = 0, height = 0, x = 0, y = 0;
};

struct ShareOptions {
  std::vector<ShareWindow> windows;    // those that fit, in the host's order
  QStringList addresses;               // IPv4 texts, first occurrence first
  std::vector<ShareMonitor> monitors;  // in the host's order
};

// The three list replies turned into options; a member of the wrong kind is a format
// failure.
HostResult<ShareOptions> parseOptions(const nlohmann::json& windows,
                                      const nlohmann::json& addresses,
                                      const nlohmann::json& monitors);

// The share options: host_list, host_addresses and host_monitors on one worker thread; a
// host refusal of one gives an empty list for that one, any other failure fails.
QCoro::Task<HostResult<ShareOptions>> windowsOptions(HostEntries& entries);

// The display label of a monitor: "主显示器 · 1920×1080 · (0, 0)".
QString monitorLabel(const ShareMonitor& monitor);

}  // namespace sharing
