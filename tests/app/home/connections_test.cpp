// Saved connections: the local data folder, the hosts file as it is read and written, and
// the keys of invitations.
#include "app/home/connections.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <QDir>

#include "app/home/local_data.h"
#include "app/home/local_files.h"

namespace {

using home::Connections;
using hometest::LocalData;

const std::string kPin(64, 'a');
const std::string kToken(64, 'b');

QString tls(const std::string& hostPort) {
  return QString::fromStdString("orvix+tls://" + hostPort + "#" + kPin + "." + kToken);
}
QString relay(const std::string& id) {
  return QString::fromStdString("orvix+relay://" + id + "#" + kPin + "." + kToken);
}

TEST(LocalFolder, LocalAppDataCountsOnlyWhenAbsolute) {
  LocalData data;
  struct Case {
    std::optional<std::string> local, xdg, homeDir;
    std::optional<std::string> expected;
  } cases[] = {
      {"/data/local", "/data/xdg", "/home/u", "/data/local/.velmora"},
      {"", "/data/xdg", "/home/u", "/data/xdg/.velmora"},
      {"relative/dir", "/data/xdg", "/home/u", "/data/xdg/.velmora"},
      {std::nullopt, std::nullopt, "/home/u", "/home/u/.local/share/.velmora"},
      {"", "relative", "/home/u", "/home/u/.local/share/.velmora"},
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
      {"", "", "", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto set = [](const char* name, const std::optional<std::string>& v) {
      if (v) {
        qputenv(name, QByteArray::fromStdString(*v));
      } else {
        qunsetenv(name);
      }
    };
    set("LOCALAPPDATA", c.local);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.homeDir);
    EXPECT_EQ(home::velmoraFolder(), c.expected) << c.local.value_or("(unset)");
  }
  qunsetenv("LOCALAPPDATA");
  qunsetenv("XDG_DATA_HOME");
  qunsetenv("HOME");
  auto store = Connections::local();
  EXPECT_FALSE(store.file());
  store.remember(tls("10.0.0.5:21118"));  // memory only
  EXPECT_EQ(store.hosts(), QStringList{"10.0.0.5:21118"});
}

TEST(SavedConnections, LoadsValidKeysOnceInOrderFromSmallArrays) {
  LocalData data;
  ::mkdir(data.folder().c_str(), 0700);
  // 4096 bytes exactly: a valid list padded with spaces.
  std::string padded = R"(["123456789"])";
  padded.insert(padded.size() - 1, std::string(4096 - padded.size(), ' '));
  ASSERT_EQ(padded.size(), 4096U);
  std::string oversized = padded;
  oversized.insert(oversized.size() - 1, " ");
  struct Case {
    const char* what;
    std::string content;
    QStringList keys;
  } cases[] = {
      {"repeats and bad forms",
       R"(["123456789","123456789","10.0.0.5:021118","10.0.0.5:21118","300.1.1.1",7])",
       {"123456789", "10.0.0.5:21118"}},
      {"old bare address and leading zeros",
       R"(["10.0.0.5","010.0.0.5","1.2.3.4:0","1.2.3.4:65536","023456789","1.2.3.4:65535"])",
       {"10.0.0.5", "1.2.3.4:65535"}},
      {"first six",
       R"(["111111111","222222222","333333333","444444444","555555555","666666666","777777777"])",
       {"111111111", "222222222", "333333333", "444444444", "555555555", "666666666"}},
      {"4096 bytes", padded, {"123456789"}},
      {"4097 bytes", oversized, {}},
      {"not an array", R"({"hosts":["123456789"]})", {}},
      {"not JSON", R"(["123456789")", {}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    hometest::writeFile(data.path("hosts.json"), c.content);
    auto store = Connections::local();
    store.load();
    EXPECT_EQ(store.hosts(), c.keys) << c.what;
    EXPECT_EQ(hometest::readFile(data.path("hosts.json")), c.content) << c.what << ": unchanged";
  }
}

TEST(SavedConnections, RememberForgetAndExpireKeepTheFileInStep) {
  LocalData data;
  ::mkdir(data.folder().c_str(), 0700);
  std::string oversized = "[" + std::string(4095, ' ') + "]";
  hometest::writeFile(data.path("hosts.json"), oversized);
  auto store = Connections::local();
  store.load();
  EXPECT_TRUE(store.hosts().isEmpty());
  store.remember(tls("10.0.0.5:21118"));
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")), R"(["10.0.0.5:21118"])");

  // The old bare-address key of the same address goes when its full key is remembered.
  hometest::writeFile(data.path("hosts.json"), R"(["10.0.0.6","123456789"])");
  store = Connections::local();
  store.load();
  store.remember(tls("10.0.0.6:8000"));
  EXPECT_EQ(store.hosts(), (QStringList{"10.0.0.6:8000", "123456789"}));

  // A seventh PC drops the oldest key and its invitation.
  for (const char* id : {"200000001", "200000002", "200000003", "200000004"}) {
    store.remember(relay(id));
  }
  EXPECT_EQ(store.hosts().last(), "123456789");
  store.remember(relay("200000005"));
  EXPECT_EQ(store.hosts(), (QStringList{"200000005", "200000004", "200000003", "200000002",
                                        "200000001", "10.0.0.6:8000"}));
  store.remember(relay("200000006"));
  EXPECT_FALSE(store.hosts().contains("10.0.0.6:8000"));
  EXPECT_FALSE(store.invite("10.0.0.6:8000"));
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")),
            R"(["200000006","200000005","200000004","200000003","200000002","200000001"])");

  // Remembering again moves to the front and replaces the kept invitation.
  const QString again =
      QString::fromStdString("orvix+relay://200000003#" + kPin + "." + std::string(64, 'c'));
  store.remember(again);
  EXPECT_EQ(store.hosts().first(), "200000003");
  EXPECT_EQ(store.invite("200000003"), again);

  // expire: the key stays, in memory and in the file; only the invitation goes.
  const auto before = hometest::readFile(data.path("hosts.json"));
  store.expire(again);
  EXPECT_FALSE(store.invite("200000003"));
  EXPECT_EQ(store.hosts().first(), "200000003");
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")), before);

  store.forget("200000005");
  EXPECT_FALSE(store.invite("200000005"));
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")),
            R"(["200000003","200000006","200000004","200000002","200000001"])");

  // Nothing but the keys reaches the disk.
  EXPECT_EQ(hometest::readFile(data.path("hosts.json"))->find(kPin), std::string::npos);
}

TEST(SavedConnections, KeysOfInvitations) {
  struct Case {
    QString invitation;
    std::optional<QString> key;
  } cases[] = {
      {relay("123456789"), "123456789"},
      {tls("192.168.1.20:21118"), "192.168.1.20:21118"},
      {tls("192.168.1.20"), std::nullopt},  // no port
      {QString::fromStdString("orvix+tls://me@10.0.0.5:21118#" + kPin + "." + kToken),
       std::nullopt},
      {tls("010.0.0.5:21118"), std::nullopt},
      {QString::fromStdString("orvix://127.0.0.1:4000#" + kPin), std::nullopt},
      {"http://127.0.0.1:4000/#abc", std::nullopt},
      {relay("023456789"), std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Connections::keyFor(c.invitation), c.key) << c.invitation.toStdString();
  }
  Connections store;
  store.remember(QString::fromStdString("orvix://127.0.0.1:4000#" + kPin));
  store.remember(tls("10.0.0.5"));
  EXPECT_TRUE(store.hosts().isEmpty());
}

TEST(SavedConnections, AFailedSaveLeavesTheOldListWhole) {
  LocalData data;
  ::mkdir(data.folder().c_str(), 0700);
  const std::string old = R"(["123456789","10.0.0.5:21118"])";
  hometest::writeFile(data.path("hosts.json"), old);
  auto store = Connections::local();
  store.load();
  {
    hometest::FileSizeLimit limit(8);  // the write stops after 8 bytes
    store.remember(relay("987654321"));
  }
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")), old);
  EXPECT_EQ(store.hosts().size(), 3);  // kept in memory; the next save writes it
  store.forget("123456789");
  EXPECT_EQ(hometest::readFile(data.path("hosts.json")), R"(["987654321","10.0.0.5:21118"])");
  // No temporary file is left beside it.
  EXPECT_EQ(QDir(QString::fromStdString(data.folder())).entryList(QDir::Files | QDir::Hidden),
            QStringList{"hosts.json"});
}

}  // namespace
