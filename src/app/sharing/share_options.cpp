#include "app/sharing/share_options.h"

#include <cmath>
#include <limits>

#include "app/sharing/host_requests.h"
#include "app/sharing/worker.h"

namespace sharing {

namespace {

bool pair(const nlohmann::json& object, const char* key, double& a, double& b) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_array() || it->size() != 2) return false;
  if (!(*it)[0].is_number() || !(*it)[1].is_number()) return false;
  a = (*it)[0].get<double>();
  b = (*it)[1].get<double>();
  return true;
}

QString number(double value) {
  if (std::trunc(value) == value && std::fabs(value) < 1e15) {
    return QString::number(static_cast<long long>(value));
  }
  return QString::number(value, 'g', 17);
}

}  // namespace

HostResult<ShareOptions> parseOptions(const nlohmann::json& windows,
                                      const nlohmann::json& addresses,
                                      const nlohmann::json& monitors) {
  ShareOptions options;
  for (const auto& entry : windows) {
    if (!entry.is_object()) return HostFailure::format("window");
    const auto xid = entry.find("xid");
    const auto title = entry.find("title");
    const auto fits = entry.find("fits");
    if (xid == entry.end() || !xid->is_number_unsigned() ||
        xid->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max() ||
        title == entry.end() || !title->is_string() || fits == entry.end() || !fits->is_boolean()) {
      return HostFailure::format("window");
    }
    if (!fits->get<bool>()) continue;
    options.windows.push_back({static_cast<std::uint32_t>(xid->get<std::uint64_t>()),
                               QString::fromStdString(title->get<std::string>())});
  }
  for (const auto& entry : addresses) {
    if (!entry.is_string()) return HostFailure::format("address");
    const QString text = QString::fromStdString(entry.get<std::string>());
    if (!options.addresses.contains(text)) options.addresses.push_back(text);
  }
  for (const auto& entry : monitors) {
    if (!entry.is_object()) return HostFailure::format("monitor");
    ShareMonitor monitor;
    const auto key = entry.find("key");
    const auto primary = entry.find("primary");
    if (key == entry.end() || !key->is_number_unsigned() || primary == entry.end() ||
        !primary->is_boolean() || !pair(entry, "size", monitor.width, monitor.height) ||
        !pair(entry, "origin", monitor.x, monitor.y)) {
      return HostFailure::format("monitor");
    }
    monitor.key = key->get<std::uint64_t>();
    monitor.primary = primary->get<bool>();
    options.monitors.push_back(monitor);
  }
  return options;
}

QCoro::Task<HostResult<ShareOptions>> windowsOptions(HostEntries& entries) {
  co_return co_await onWorker([&entries]() -> HostResult<ShareOptions> {
    auto windows = options(entries, ListEntry::windows);
    if (!windows) return windows.error();
    auto addresses = options(entries, ListEntry::addresses);
    if (!addresses) return addresses.error();
    auto monitors = options(entries, ListEntry::monitors);
    if (!monitors) return monitors.error();
    return parseOptions(*windows, *addresses, *monitors);
  });
}

QString monitorLabel(const ShareMonitor& monitor) {
  return (monitor.primary ? QStringLiteral("主显示器") : QStringLiteral("副显示器")) +
         QStringLiteral(" · ") + number(monitor.width) + QStringLiteral("×") +
         number(monitor.height) + QStringLiteral(" · (") + number(monitor.x) +
         QStringLiteral(", ") + number(monitor.y) + QStringLiteral(")");
}

}  // namespace sharing
