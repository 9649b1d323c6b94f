#include "app/home/device_id.h"

#include <sys/random.h>

#include <cstdint>
#include <string>

#include "app/home/local_files.h"
#include "app/net/login_target.h"

namespace home {

QString randomDeviceId() {
  // Rejection sampling keeps the 900,000,000 values equally likely.
  constexpr std::uint32_t kRange = 900'000'000;
  constexpr std::uint32_t kLimit = UINT32_MAX - UINT32_MAX % kRange;
  std::uint32_t value = 0;
  do {
    while (::getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    }
  } while (value >= kLimit);
  return QString::number(value % kRange + 100'000'000U);
}

QString localDeviceId() {
  const QString candidate = randomDeviceId();
  const auto folder = velmoraFolder();
  if (!folder) return candidate;
  const std::string path = *folder + "/device-id";
  std::string stored;
  switch (readSmallFile(path, 9, stored)) {
    case FileStatus::missing:
      createOnce(path, candidate.toStdString());  // the loser of a race uses its candidate
      return candidate;
    case FileStatus::ok: {
      const QString text =
          QString::fromLatin1(stored.data(), static_cast<qsizetype>(stored.size()));
      if (stored.size() == 9 && connection::isDeviceId(text)) return text;
      return candidate;
    }
    default:
      return candidate;
  }
}

}  // namespace home
