// The file service as the application reaches it: the vl_file entry of liborvix_windows.so,
// here of two copies of the library loaded side by side, one sending and one receiving on
// 127.0.0.1.
#include <dlfcn.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "host/library_copy.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using Entry = std::uint8_t* (*)(std::int32_t, std::uint8_t*, std::size_t);

// One copy of the library, loaded from a folder of its own so that it keeps its own state;
// it stays loaded for the life of the process, as the application keeps it.
class LibraryCopy {
 public:
  explicit LibraryCopy(const fs::path& folder)
      : handle_(hosttest::loadLibraryCopy(ORVIX_WINDOWS_PATH, folder)) {
    if (handle_ != nullptr) entry_ = reinterpret_cast<Entry>(dlsym(handle_, "vl_file"));
  }
  Entry entry() const { return entry_; }

  // One request through the three modes.
  Json request(const Json& body) const {
    const std::string text = body.dump();
    std::uint8_t* buffer = entry_(0, nullptr, text.size());
    if (buffer == nullptr) return nullptr;
    std::memcpy(buffer, text.data(), text.size());
    std::uint8_t* reply = entry_(1, buffer, text.size());
    if (reply == nullptr) return nullptr;
    Json parsed = Json::parse(reinterpret_cast<const char*>(reply), nullptr, false);
    entry_(2, reply, 0);
    return parsed;
  }

  Json waitFor(const std::string& phase) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    Json reply;
    do {
      reply = request({{"op", "poll"}});
      if (reply.value("phase", "") == phase || reply.value("phase", "") == "error") break;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } while (std::chrono::steady_clock::now() < deadline);
    return reply;
  }

 private:
  void* handle_ = nullptr;
  Entry entry_ = nullptr;
};

TEST(FileLibrary, TwoCopiesSendAndReceiveAFile) {
  test_support::TempFolder folder;
  const fs::path root(folder.path());
  LibraryCopy sending(root / "a");
  LibraryCopy receiving(root / "b");
  ASSERT_NE(sending.entry(), nullptr) << dlerror();
  ASSERT_NE(receiving.entry(), nullptr) << dlerror();
  ASSERT_NE(sending.entry(), receiving.entry());

  const Json addresses = sending.request({{"op", "addresses"}});
  EXPECT_EQ(addresses["ok"], true);
  EXPECT_TRUE(addresses["ips"].is_array());
  EXPECT_EQ(sending.request({{"op", "copy"}}).value("error", ""), "invalid");

  const std::string content(300000, 'v');
  std::ofstream(root / "letter.txt", std::ios::binary) << content;
  fs::create_directory(root / "inbox");
  const Json waiting = sending.request({{"op", "send"},
                                        {"path", (root / "letter.txt").string()},
                                        {"ip", "127.0.0.1"},
                                        {"priority", true}});
  ASSERT_EQ(waiting.value("phase", ""), "waiting") << waiting;
  receiving.request({{"op", "receive"}, {"invite", waiting["invite"]}});
  ASSERT_EQ(receiving.waitFor("offer").value("name", ""), "letter.txt");
  receiving.request({{"op", "save"}, {"dir", (root / "inbox").string()}});
  EXPECT_EQ(receiving.waitFor("done").value("phase", ""), "done");
  EXPECT_EQ(sending.waitFor("done").value("phase", ""), "done");
  std::ifstream in(root / "inbox" / "letter.txt", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            content);
  EXPECT_EQ(sending.request({{"op", "cancel"}}), (Json{{"ok", true}}));
  EXPECT_EQ(receiving.request({{"op", "cancel"}}), (Json{{"ok", true}}));
}

}  // namespace
