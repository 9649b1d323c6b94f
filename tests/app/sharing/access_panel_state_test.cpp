// The home page's access panel on a virtual clock: the 15 s hide, hiding on a new
// password, the texts it derives and the actions its buttons run.
#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/manual_clock.h"
#include "app/sharing/access_panel_state.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

const Json kAccess = {{"address", "192.168.1.5:40000"},
                      {"fingerprint", "00112233445566778899aabbccddeeff"},
                      {"password", "abcd1234efgh"},
                      {"remaining", 61},
                      {"viewers", 1},
                      {"fixed", true}};

struct Panel {
  timing::ManualClock clock;
  std::vector<bool> relayCalls;
  int settings = 0;
  bool clipboardTakes = true;
  std::vector<QString> copied;
  std::vector<std::pair<QString, int>> notices;
  HostAccessState state{
      clock,
      HostAccessActions{[this] { ++settings; }, [this](bool r) { relayCalls.push_back(r); },
                        [this](const QString& t) {
                          if (clipboardTakes) copied.push_back(t);
                          return clipboardTakes;
                        },
                        [this](const QString& t, int ms) { notices.emplace_back(t, ms); }},
      nullptr};

  void give(std::optional<Json> access, int relayState = 0, QString address = "10.0.0.2:21118") {
    state.update(HostAccessInputs{std::move(address), true, true, std::move(access), relayState});
  }
};

TEST(HostAccessPanel, AShownPasswordHidesAfter15Seconds) {
  Panel p;
  p.give(kAccess);
  EXPECT_EQ(p.state.view().password, QStringLiteral("•••• •••• ••••"));
  p.state.toggle();
  EXPECT_EQ(p.state.view().password, QStringLiteral("abcd 1234 efgh"));
  EXPECT_EQ(p.state.view().toggleText, QStringLiteral("隐藏临时密码"));
  p.clock.advance(10'000);
  p.give(kAccess);  // a rebuild with the same password keeps it shown
  EXPECT_TRUE(p.state.shown());
  p.clock.advance(4'999);
  EXPECT_TRUE(p.state.shown());
  p.clock.advance(1);
  EXPECT_FALSE(p.state.shown());
  EXPECT_EQ(p.state.view().toggleText, QStringLiteral("显示临时密码"));

  p.state.toggle();
  p.clock.advance(5'000);
  p.state.toggle();  // hidden by hand: the timer goes too
  p.state.toggle();
  p.clock.advance(14'999);
  EXPECT_TRUE(p.state.shown());
}

TEST(HostAccessPanel, ANewPasswordHidesAtOnce) {
  Panel p;
  p.give(kAccess);
  p.state.toggle();
  Json next = kAccess;
  next["password"] = "zzzz9999yyyy";
  p.give(next);
  EXPECT_FALSE(p.state.shown());
  p.state.toggle();
  p.give(std::nullopt);
  EXPECT_FALSE(p.state.shown());
}

TEST(HostAccessPanel, RemainingMinutesRoundUp) {
  const struct {
    int seconds;
    const char16_t* text;
  } cases[] = {{61, u"单次有效 · 剩余 2 分钟"},
               {60, u"单次有效 · 剩余 1 分钟"},
               {1, u"单次有效 · 剩余 1 分钟"},
               {600, u"单次有效 · 剩余 10 分钟"}};
  for (const auto& c : cases) {
    Panel p;
    Json access = kAccess;
    access["remaining"] = c.seconds;
    p.give(access);
    EXPECT_EQ(p.state.view().remaining, QString::fromUtf16(c.text)) << c.seconds;
  }
}

TEST(HostAccessPanel, WhatEachStateShows) {
  Panel p;
  p.give(std::nullopt);  // sharing, no access yet
  EXPECT_TRUE(p.state.view().inviteOnly);

  p.state.update(HostAccessInputs{"", false, false, std::nullopt, 0});
  HostAccessView v = p.state.view();
  EXPECT_FALSE(v.inviteOnly);
  EXPECT_EQ(v.address, QStringLiteral("暂无可用网卡"));
  EXPECT_FALSE(v.copyAddress);
  EXPECT_FALSE(v.hasAccess);
  EXPECT_EQ(v.relayLine, QStringLiteral("允许 ID 中继"));

  p.give(kAccess, 3);
  v = p.state.view();
  EXPECT_EQ(v.address, QStringLiteral("192.168.1.5:40000"));  // the access state's own
  EXPECT_TRUE(v.copyAddress);
  EXPECT_TRUE(v.fixed);
  EXPECT_EQ(v.viewers, QStringLiteral("正在查看  1 / 4 台 · 首台优先控制"));
  EXPECT_EQ(v.safetyCode, QStringLiteral("0011 2233 4455 6677"));
  EXPECT_EQ(v.relayLine, QStringLiteral("ID 中继已配对"));
  EXPECT_TRUE(v.relayOn);

  Json used = kAccess;
  used.erase("password");
  used.erase("viewers");
  used.erase("address");
  p.give(used, 1);
  v = p.state.view();
  EXPECT_TRUE(v.hasAccess);
  EXPECT_FALSE(v.hasPassword);
  EXPECT_FALSE(v.remaining);
  EXPECT_FALSE(v.viewers);
  EXPECT_EQ(v.address, QStringLiteral("10.0.0.2:21118"));
  EXPECT_EQ(v.relayLine, QStringLiteral("ID 中继连接中…"));
}

TEST(HostAccessPanel, ButtonsRunTheirActions) {
  Panel p;
  p.give(kAccess, 2);
  p.state.regenerate();
  p.give(kAccess, 0);
  p.state.regenerate();
  p.state.setRelay(true);
  EXPECT_EQ(p.relayCalls, (std::vector<bool>{true, false, true}));
  p.state.openSettings();
  EXPECT_EQ(p.settings, 1);

  p.state.copyAddress();
  p.state.copyPassword();
  EXPECT_EQ(p.copied, (std::vector<QString>{"192.168.1.5:40000", "abcd1234efgh"}));
  EXPECT_EQ(p.notices.size(), 2u);
  EXPECT_EQ(p.notices[0], std::make_pair(QStringLiteral("已复制"), 1000));
  p.clipboardTakes = false;
  p.state.copyAddress();
  EXPECT_EQ(p.notices.size(), 2u);  // a refused copy shows nothing
}

TEST(HostAccessPanel, FixedComesFromTheAccessStateElseTheSettings) {
  const Json on = {{"fixed", true}};
  const Json off = {{"fixed", false}};
  const struct {
    std::optional<Json> access;
    Json preferences;
    bool fixed;
  } cases[] = {{on, off, true},
               {off, on, false},
               {std::nullopt, on, true},
               {std::nullopt, Json{{"fixed", "true"}}, false},
               {Json::object(), on, true},
               {std::nullopt, Json{{"error", "settings"}}, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(
        hostAccessInputs("", true, c.access, ShareSettingsRecord::read(c.preferences), 0).fixed,
        c.fixed)
        << (c.access ? c.access->dump() : "none") << " " << c.preferences.dump();
  }
}

}  // namespace
}  // namespace sharing
