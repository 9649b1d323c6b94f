// The share settings record behind vl_settings: what "read" and "save" answer, what the
// file keeps (never the password), and the requests refused.
#include "host/share_settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "host/password_hash.h"
#include "host/private_file.h"
#include "support/temp_folder.h"

namespace {

using nlohmann::json;

// Each test gets its own temporary folder and talks to the settings through JSON text, as a caller
// would, with one fixed address in the list. The data folder is a level below the temporary one
// and is not there until something is saved. It is optional so that a test can take it away.
class ShareSettingsTest : public ::testing::Test {
 protected:
  // An answer that is not JSON makes the parse throw, which fails the test.
  json ask(const std::string& request) {
    return json::parse(host::answerSettingsRequest(request, folder_, {"192.168.1.20"}));
  }
  // The raw bytes, so tests can search for text that must not be stored. It dereferences folder_
  // and must not be called once that is reset.
  std::string file() const {
    std::ifstream in(*folder_ + "/share-settings.json");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  test_support::TempFolder temp_;
  // Must stay below temp_: members are initialised in declaration order and this one reads temp_'s
  // path.
  std::optional<std::string> folder_ = temp_.path() + "/velmora";
};

TEST_F(ShareSettingsTest, ReadGivesDefaultsUntilSaved) {
  EXPECT_EQ(ask(R"({"op":"read"})"), json::parse(R"({"ok":true,"port":21118,"autoPort":true,
      "fixed":false,"startup":null,"ips":["192.168.1.20"]})"));
  const json saved = ask(R"({"op":"save","port":40000,"autoPort":false})");
  EXPECT_EQ(saved["port"], 40000);
  EXPECT_EQ(saved["autoPort"], false);
  // The answer to a save is the full record, the same as a later read gives, and not just the
  // members sent.
  EXPECT_EQ(ask(R"({"op":"read"})"), saved);
}

TEST_F(ShareSettingsTest, PasswordIsKeptOnlyAsAHash) {
  // These 11 characters take 33 bytes in UTF-8, so the refusal shows that length is counted in
  // characters.
  const std::string password = "正确的马电池订书钉好吗";  // 11 characters
  EXPECT_EQ(ask(R"({"op":"save","port":21118,"autoPort":true,"password":")" + password + "\"}"),
            json::parse(R"({"ok":false,"error":"invalid_password"})"));
  // The added "!" makes 12 characters, the shortest length accepted.
  const std::string good = password + "!";
  const json saved = ask(R"({"op":"save","port":21118,"autoPort":true,"startup":{"ip":"10.0.0.2",)"
                         R"("control":true,"relay":false,"copyOut":true},"password":")" +
                         good + "\"}");
  ASSERT_EQ(saved["ok"], true) << saved.dump();
  EXPECT_EQ(saved["fixed"], true);
  EXPECT_FALSE(saved.contains("password"));
  EXPECT_EQ(file().find(good), std::string::npos);

  const auto stored = host::loadShareSettings(folder_);
  ASSERT_TRUE(stored && stored->passwordHash);
  EXPECT_TRUE(host::verifyPassword(*stored->passwordHash, good));
  EXPECT_FALSE(host::verifyPassword(*stored->passwordHash, password));

  // Absent members keep what is stored; null deletes.
  EXPECT_EQ(ask(R"({"op":"save","port":21119,"autoPort":true})"), [&] {
    // The expected answer is the earlier one with a single member changed, so both the startup
    // choice and the password must have survived a save that named neither.
    json kept = saved;
    kept["port"] = 21119;
    return kept;
  }());
  const json dropped = ask(R"({"op":"save","port":21119,"autoPort":true,"startup":null,
      "password":null})");
  // "fixed" tells whether a password is stored: true after the save that set one, false now that
  // null has removed it.
  EXPECT_EQ(dropped["fixed"], false);
  EXPECT_EQ(dropped["startup"], nullptr);
  EXPECT_EQ(file().find("scrypt"), std::string::npos);
}

TEST_F(ShareSettingsTest, RefusesBadRequestsAndLeavesTheRecord) {
  ASSERT_EQ(ask(R"({"op":"save","port":30000,"autoPort":true})")["ok"], true);
  const std::string before = file();
  // Bytes that are not UTF-8 spoil the whole request, so they answer invalid_request and not
  // invalid_password. That literal is split after \xfe because a hex escape would otherwise
  // swallow the letters that follow. A port must be a JSON integer: "21118" and 21118.0 are both
  // refused.
  const std::pair<std::string, std::string> cases[] = {
      {"", "invalid_request"},
      {"[]", "invalid_request"},
      {R"({"op":"delete"})", "invalid_request"},
      {R"({"op":"read","path":"/etc"})", "invalid_request"},
      {"{\"op\":\"save\",\"port\":21118,\"autoPort\":true,\"password\":\"\xff\xfe"
       "abcdefghijk\"}",
       "invalid_request"},
      {R"({"op":"save","port":21118})", "invalid_request"},
      {R"({"op":"save","port":21118,"autoPort":1})", "invalid_request"},
      {R"({"op":"save","port":21118,"autoPort":true,"extra":1})", "invalid_request"},
      {R"({"op":"save","port":1023,"autoPort":true})", "invalid_port"},
      {R"({"op":"save","port":65536,"autoPort":true})", "invalid_port"},
      {R"({"op":"save","port":"21118","autoPort":true})", "invalid_port"},
      {R"({"op":"save","port":21118.0,"autoPort":true})", "invalid_port"},
      {R"({"op":"save","port":21118,"autoPort":true,"password":" abcdefghijkl"})",
       "invalid_password"},
      {R"({"op":"save","port":21118,"autoPort":true,"password":"abcdef\tghijkl"})",
       "invalid_password"},
      {R"({"op":"save","port":21118,"autoPort":true,"password":")" + std::string(129, 'a') + "\"}",
       "invalid_password"},
      {R"({"op":"save","port":21118,"autoPort":true,"password":5})", "invalid_request"},
      {R"({"op":"save","port":21118,"autoPort":true,"startup":{"ip":"10.0.0.02",)"
       R"("control":true,"relay":true}})",
       "invalid_startup"},
      {R"({"op":"save","port":21118,"autoPort":true,"startup":{"ip":"10.0.0.2",)"
       R"("control":false,"relay":true,"lockControl":true}})",
       "invalid_startup"},
      {R"({"op":"save","port":21118,"autoPort":true,"startup":{"ip":"10.0.0.2","relay":true}})",
       "invalid_startup"},
  };
  for (const auto& [request, error] : cases) {
    // The whole answer is compared, so a refusal carries these two members and nothing else.
    EXPECT_EQ(ask(request), json({{"ok", false}, {"error", error}})) << request;
  }
  // The stored port is 30000 and no refused save asks for that, so one that had been written would
  // show here.
  EXPECT_EQ(file(), before);
  // 12 and 128 characters are accepted.
  EXPECT_TRUE(host::acceptablePassword("一二三四五六七八九十百千"));
  EXPECT_TRUE(host::acceptablePassword(std::string(128, 'a')));
  // Eleven letters and the DEL character make 12, so the length is fine and the control character
  // is what gets it refused.
  EXPECT_FALSE(host::acceptablePassword("abcdefghijk\x7f"));
  EXPECT_FALSE(host::acceptablePassword("abcdefghijkl\xe3\x80\x80"));  // ideographic space
  // The last two bytes begin a three-byte character that never ends.
  EXPECT_FALSE(host::acceptablePassword("abcdefghijk\xe4\xb8"));       // cut character
}

TEST_F(ShareSettingsTest, UnreadableFileIsReportedNotReplaced) {
  // Valid JSON with a port of the wrong type: the record is unreadable although the file parses.
  ASSERT_TRUE(host::replacePrivateFile(*folder_, "share-settings.json", R"({"port":"x"})"));
  const json failed = json({{"ok", false}, {"error", "share_settings"}});
  EXPECT_EQ(ask(R"({"op":"read"})"), failed);
  // The request itself is good. It fails because saving over an unreadable record would lose what
  // the file holds.
  EXPECT_EQ(ask(R"({"op":"save","port":21118,"autoPort":true})"), failed);
  EXPECT_EQ(file(), R"({"port":"x"})");
  // Without a data folder nothing can be saved, and reading gives the defaults.
  folder_.reset();
  EXPECT_EQ(ask(R"({"op":"read"})")["port"], 21118);
  EXPECT_EQ(ask(R"({"op":"save","port":21118,"autoPort":true})"), failed);
}

TEST(PasswordHash, VerifiesOnlyItsPasswordAndRefusesForgedCosts) {
  const auto hash = host::hashPassword("correct horse battery");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(host::verifyPassword(*hash, "correct horse battery"));
  EXPECT_FALSE(host::verifyPassword(*hash, "correct horse batterY"));
  // Two hashes of one password differ, so a password is checked with verifyPassword and never by
  // comparing hashes.
  EXPECT_NE(*hash, *host::hashPassword("correct horse battery"));  // salted
  EXPECT_EQ(hash->find("correct"), std::string::npos);

  // "scrypt$" fills positions 0 to 6, so the search from 7 finds the "$" after the cost, and the
  // tail keeps the genuine salt and key.
  const std::string tail = hash->substr(hash->find('$', 7));  // "$8$1$salt$key"
  // In turn: a cost too high, one that is not a power of two, one with a leading zero, another
  // scheme's name, a surplus separator, a key one character short, and an empty salt and key.
  for (const std::string& forged :
       {"scrypt$1048576" + tail, "scrypt$32767" + tail, "scrypt$032768" + tail,
        "bcrypt$32768" + tail, *hash + "$", hash->substr(0, hash->size() - 1),
        std::string("scrypt$32768$8$1$$")}) {
    EXPECT_FALSE(host::wellFormedHash(forged)) << forged;
    // The password is the right one, so only the form of the string can cause the refusal.
    EXPECT_FALSE(host::verifyPassword(forged, "correct horse battery")) << forged;
  }
}

}  // namespace
