// The host reply reader, the request entries and the four wrappers, on the fake table.
#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <thread>

#include "app/sharing/host_reply.h"
#include "app/sharing/host_requests.h"
#include "app/sharing/local_request.h"
#include "fake_host.h"

namespace {

using sharing::HostFailure;
using sharingtest::FakeHost;
using Kind = HostFailure::Kind;

using sharing::HostCode;

struct ReplyCase {
  std::string reply;
  std::optional<HostFailure> failure;  // none: success
};

TEST(HostReply, ReadsOneReplyAndFreesItOnce) {
  const ReplyCase cases[] = {
      {R"({"ok":true,"uri":"orvix://x"})", std::nullopt},
      {R"({})", HostFailure::host(HostCode::host_error)},
      {R"({"ok":1})", HostFailure::host(HostCode::host_error)},
      {R"({"ok":"true"})", HostFailure::host(HostCode::host_error)},
      {R"({"ok":false,"error":null})", HostFailure::host(HostCode::host_error)},
      {R"({"ok":false,"error":"port_in_use"})", HostFailure::host(HostCode::port_in_use)},
      {R"({"ok":false,"error":"audio_unavailable"})",
       HostFailure::host(HostCode::audio_unavailable)},
      // A code this side does not know keeps its text.
      {R"({"ok":false,"error":"no_sound"})", HostFailure{Kind::host, HostCode::other, "no_sound"}},
      {R"({"ok":true,"error":"ignored"})", std::nullopt},
      {R"({"ok":false,"error":7})", HostFailure::format("error_not_text")},
      {"{\"ok\":true,\"t\":\"\xC3\x28\"}", HostFailure::format("not_utf8")},
      {"{\"ok\":true,\"t\":\"\xED\xA0\x80\"}", HostFailure::format("not_utf8")},  // surrogate
      {R"({"ok":tru)", HostFailure::format("not_json")},
      {R"([true])", HostFailure::format("not_object")},
      {R"("ok")", HostFailure::format("not_object")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    FakeHost host;
    host.queueUnchecked("host_list", c.reply);
    auto read = sharing::result(host, host.list());
    if (!c.failure) {
      ASSERT_TRUE(read.ok());
      EXPECT_TRUE(read->at("ok").get<bool>());
    } else {
      ASSERT_FALSE(read.ok());
      EXPECT_EQ(read.error(), *c.failure) << read.error().text();
    }
    EXPECT_EQ(host.callsOf("host_free").size(), 1u);
    EXPECT_EQ(host.liveReplies(), 0u);
    EXPECT_EQ(host.badFrees(), 0);
  }
}

TEST(HostReply, TextEndsAtTheFirstNulAndNullFreesNothing) {
  const char text[] = "{\"ok\":true}\0\xFF junk";
  EXPECT_TRUE(sharing::parseReplyObject(text).ok());

  FakeHost host;
  EXPECT_EQ(sharing::result(host, nullptr).error(), HostFailure::host(HostCode::host_error));
  EXPECT_TRUE(host.callsOf("host_free").empty());
}

TEST(NativeRequest, SendsOpFirstThenMembersInOrderAndFreesOnlyTheReply) {
  FakeHost host;
  host.queue("vl_settings", R"({"ok":true,"port":21119})");
  nlohmann::ordered_json args;
  args["port"] = 21119;
  args["autoPort"] = true;
  args["password"] = "zwölf Zeichen";
  args["startup"] = nullptr;
  auto reply = sharing::nativeRequest(host, sharing::RequestEntry::settings, "save", args);
  ASSERT_TRUE(reply.ok());
  EXPECT_EQ(reply->at("port"), 21119);
  ASSERT_EQ(host.requests().size(), 1u);
  EXPECT_EQ(
      host.requests()[0],
      R"({"op":"save","port":21119,"autoPort":true,"password":"zwölf Zeichen","startup":null})");
  EXPECT_EQ(host.calls(),
            (std::vector<std::string>{"vl_settings(0)", "vl_settings(1)", "vl_settings(2)"}));
  EXPECT_EQ(host.buffersFreed(), 0);
  EXPECT_EQ(host.liveReplies(), 0u);
  EXPECT_EQ(host.badFrees(), 0);
}

TEST(NativeRequest, Failures) {
  {
    FakeHost host;
    host.refuseBuffer();
    auto reply = sharing::nativeRequest(host, sharing::RequestEntry::file, "poll");
    EXPECT_EQ(reply.error(), HostFailure::host(HostCode::invalid));
    EXPECT_EQ(host.calls(), std::vector<std::string>{"vl_file(0)"});
  }
  {
    FakeHost host;
    host.queue("vl_file", std::nullopt);
    auto reply = sharing::nativeRequest(host, sharing::RequestEntry::file, "poll");
    EXPECT_EQ(reply.error(), HostFailure::host(HostCode::transfer));
    EXPECT_EQ(host.requests(), std::vector<std::string>{R"({"op":"poll"})"});
    EXPECT_EQ(host.callsOf("vl_file(2)").size(), 0u);
  }
  {
    // A bad reply is freed too; "ok" is the caller's to judge.
    FakeHost host;
    host.queue("vl_settings", "\xFF{}");
    EXPECT_EQ(sharing::nativeRequest(host, sharing::RequestEntry::settings, "read").error(),
              HostFailure::format("not_utf8"));
    host.queue("vl_settings", R"({"ok":false})");
    EXPECT_TRUE(sharing::nativeRequest(host, sharing::RequestEntry::settings, "read").ok());
    EXPECT_EQ(host.liveReplies(), 0u);
  }
  {
    FakeHost host;
    host.remove("vl_settings");
    EXPECT_EQ(sharing::nativeRequest(host, sharing::RequestEntry::settings, "read").error(),
              HostFailure::load("vl_settings"));
    EXPECT_TRUE(host.calls().empty());
  }
  {
    // A text that is not UTF-8 is refused before any buffer is taken.
    FakeHost host;
    nlohmann::ordered_json args;
    args["password"] = "\xC3";
    EXPECT_EQ(sharing::nativeRequest(host, sharing::RequestEntry::settings, "save", args).error(),
              HostFailure::format("not_utf8"));
    EXPECT_TRUE(host.calls().empty());
  }
}

TEST(HostWrappers, OptionsIssueAndPreferences) {
  FakeHost host;
  host.queue("host_list", R"({"ok":false,"error":"desktop_unavailable"})");
  host.queue("host_addresses", R"({"ok":true,"addresses":["10.0.0.2"]})");
  host.queue("host_monitors", R"({"ok":true,"monitors":{}})");
  auto windows = sharing::options(host, sharing::ListEntry::windows);
  ASSERT_TRUE(windows.ok());
  EXPECT_TRUE(windows->empty());
  auto addresses = sharing::options(host, sharing::ListEntry::addresses);
  ASSERT_TRUE(addresses.ok());
  EXPECT_EQ(addresses->size(), 1u);
  EXPECT_EQ(sharing::options(host, sharing::ListEntry::monitors).error().kind, Kind::format);
  host.remove("host_list");
  EXPECT_EQ(sharing::options(host, sharing::ListEntry::windows).error(),
            HostFailure::load("host_list"));

  host.queue("host_access", R"({"ok":true,"fingerprint":"ab","remaining":600})");
  auto access = sharing::issue(host, sharing::kAccessQuery);
  ASSERT_TRUE(access.ok());
  EXPECT_EQ(access->at("remaining"), 600);
  EXPECT_EQ(host.callsOf("host_access").back(), "host_access(4294967295)");

  host.queue("vl_settings", R"({"ok":true,"port":21118})");
  EXPECT_EQ(sharing::readPreferences(host).at("port"), 21118);
  for (std::optional<std::string> bad :
       {std::optional<std::string>{}, std::optional<std::string>{"[1]"}}) {
    host.queue("vl_settings", bad);
    EXPECT_EQ(sharing::readPreferences(host), (nlohmann::json{{"error", "settings"}}));
  }
  host.remove("vl_settings");
  EXPECT_EQ(sharing::readPreferences(host), (nlohmann::json{{"error", "settings"}}));
  EXPECT_EQ(host.liveReplies(), 0u);
}

TEST(HostWrappers, SaveRunsOnAWorkerAndCompletesOnTheUiThread) {
  FakeHost host;
  host.queue("vl_settings", R"({"ok":true,"port":2000,"autoPort":true})");
  nlohmann::ordered_json record;
  record["port"] = 2000;
  record["autoPort"] = true;
  const auto ui = std::this_thread::get_id();
  // A named lambda: the coroutine keeps referring to its captures while it waits.
  auto save = [&]() -> QCoro::Task<bool> {
    auto reply = co_await sharing::saveShareSettings(host, record);
    EXPECT_TRUE(std::this_thread::get_id() == ui);
    co_return reply.ok() && reply->at("port") == 2000;
  };
  EXPECT_TRUE(QCoro::waitFor(save()));
  EXPECT_EQ(host.requests(),
            std::vector<std::string>{R"({"op":"save","port":2000,"autoPort":true})"});
}

}  // namespace
