// The device ID file: created once and complete, reused only when it holds exactly nine
// digits, and one winner when two programs start together.
#include "app/home/device_id.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <thread>
#include <vector>

#include <QDir>

#include "app/home/local_data.h"
#include "app/net/login_target.h"

namespace {

using hometest::LocalData;

TEST(DeviceId, IsCreatedOnceAndReadBack) {
  LocalData data;
  const QString first = home::localDeviceId();
  EXPECT_TRUE(connection::isDeviceId(first));
  EXPECT_EQ(hometest::readFile(data.path("device-id")), first.toStdString());
  EXPECT_EQ(home::localDeviceId(), first);
  EXPECT_EQ(QDir(QString::fromStdString(data.folder())).entryList(QDir::Files | QDir::Hidden),
            QStringList{"device-id"});
}

TEST(DeviceId, AFileThatIsNotNineDigitsIsLeftAsItIs) {
  LocalData data;
  ::mkdir(data.folder().c_str(), 0700);
  for (const std::string content : {"123456789\n", "12345678", "023456789", "12345678x", ""}) {
    hometest::writeFile(data.path("device-id"), content);
    const QString a = home::localDeviceId();
    EXPECT_TRUE(connection::isDeviceId(a));
    EXPECT_NE(a.toStdString(), content.substr(0, 9));
    EXPECT_EQ(hometest::readFile(data.path("device-id")), content);
  }
}

TEST(DeviceId, WithoutALocalFolderEachCallDrawsAFreshId) {
  LocalData data;
  qunsetenv("LOCALAPPDATA");
  qunsetenv("HOME");
  std::set<QString> ids;
  for (int i = 0; i < 4; ++i) {
    const QString id = home::localDeviceId();
    EXPECT_TRUE(connection::isDeviceId(id));
    ids.insert(id);
  }
  EXPECT_GT(ids.size(), 1U);
}

TEST(DeviceId, AWriteThatFailsLeavesNoFileBehind) {
  LocalData data;
  QString during;
  {
    hometest::FileSizeLimit limit(4);  // the write stops part-way, as a crash would
    during = home::localDeviceId();
  }
  EXPECT_TRUE(connection::isDeviceId(during));
  EXPECT_FALSE(hometest::readFile(data.path("device-id")));
  // The next start stores its ID, and it stays.
  const QString next = home::localDeviceId();
  EXPECT_EQ(home::localDeviceId(), next);
}

TEST(DeviceId, RacingStartsStoreOneCompleteId) {
  for (int round = 0; round < 20; ++round) {
    LocalData data;
    constexpr int kStarts = 4;
    std::vector<QString> ids(kStarts);
    std::vector<std::optional<std::string>> seen(kStarts);
    std::vector<std::thread> starts;
    for (int i = 0; i < kStarts; ++i) {
      starts.emplace_back([&, i] {
        ids[static_cast<std::size_t>(i)] = home::localDeviceId();
        seen[static_cast<std::size_t>(i)] = hometest::readFile(data.path("device-id"));
      });
    }
    for (auto& t : starts) t.join();
    const auto stored = hometest::readFile(data.path("device-id"));
    ASSERT_TRUE(stored);
    ASSERT_TRUE(connection::isDeviceId(QString::fromStdString(*stored)));
    int winners = 0;
    for (int i = 0; i < kStarts; ++i) {
      winners += ids[static_cast<std::size_t>(i)].toStdString() == *stored ? 1 : 0;
      // Whoever looked found the whole ID, never an empty or short file.
      EXPECT_EQ(seen[static_cast<std::size_t>(i)], stored);
    }
    EXPECT_GE(winners, 1);
    EXPECT_EQ(home::localDeviceId().toStdString(), *stored);
  }
}

}  // namespace
