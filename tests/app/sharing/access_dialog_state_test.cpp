// "ID 与密码" on a virtual clock: generating a password, its local expiry at 600 s, the
// relay switch and texts, and closing within a second of the share's end.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/manual_clock.h"
#include "app/sharing/access_dialog_state.h"
#include "app/sharing/access_fixtures.h"

namespace sharing {
namespace {

using Json = nlohmann::json;

using fixtures::kIssued;

struct Dialog {
  timing::ManualClock clock;
  int status = 0;
  bool fail = false;
  std::vector<std::uint32_t> issues;
  int renders = 0;
  int closes = 0;
  std::unique_ptr<AccessDialogState> state;

  explicit Dialog(std::optional<Json> access = std::nullopt, QString deviceId = "123456789",
                  int openStatus = 0)
      : status(openStatus) {
    AccessDialogInputs in;
    in.deviceId = deviceId;
    in.access = std::move(access);
    in.generate = [this](std::uint32_t arg) -> result::Result<Json, HostFailure> {
      issues.push_back(arg);
      if (fail) return HostFailure::host(sharing::HostCode::not_sharing);
      return kIssued;
    };
    in.relayStatus = [this] { return status; };
    state = std::make_unique<AccessDialogState>(
        std::move(in), clock,
        AccessDialogState::Events{[this] { ++renders; }, [this] { ++closes; }});
  }
};

TEST(AccessDialog, OpensWithoutPasswordRows) {
  Dialog d;
  EXPECT_FALSE(d.state->hasAccess());
  EXPECT_TRUE(d.state->rows().empty());
  EXPECT_EQ(d.state->mainButtonText(), QStringLiteral("生成密码"));
  EXPECT_EQ(d.state->intro(), QStringLiteral("生成密码后，对方可以通过局域网地址登录。"));
  EXPECT_FALSE(d.state->deviceIdText());
}

TEST(AccessDialog, RelayLinesAndIntros) {
  const struct {
    int status;
    const char16_t* line;
  } lines[] = {{2, u"中继已上线"},
               {3, u"中继已配对"},
               {1, u"正在连接中继…"},
               {0, u"当前仅局域网直连"},
               {7, u"当前仅局域网直连"}};
  for (const auto& c : lines) {
    Dialog d;
    d.status = c.status;
    d.clock.advance(1000);
    EXPECT_EQ(d.state->relayLine(), QString::fromUtf16(c.line)) << c.status;
  }
  Dialog relayed(std::nullopt, "123456789", 2);
  EXPECT_TRUE(relayed.state->relay());
  EXPECT_EQ(relayed.state->deviceIdText(), QStringLiteral("123 456 789"));
  EXPECT_EQ(relayed.state->intro(),
            QStringLiteral("生成密码后，本机会向中继登记设备 ID。停止共享即下线。"));
  relayed.state->setRelay(false);
  EXPECT_EQ(relayed.state->intro(), QStringLiteral("生成密码后将断开中继并切换为局域网直连。"));
}

TEST(AccessDialog, GeneratedPasswordShowsMaskedAndExpiresAt600Seconds) {
  Dialog d;
  d.clock.advance(400);  // between two ticks
  d.state->generate();
  EXPECT_EQ(d.issues, std::vector<std::uint32_t>{0});
  ASSERT_TRUE(d.state->hasAccess());
  EXPECT_EQ(d.state->mainButtonText(), QStringLiteral("重新生成"));
  auto rows = d.state->rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].value, QStringLiteral("192.168.1.5:21118"));
  EXPECT_EQ(rows[1].value, QStringLiteral("1A2B 3C4D 5E6F 7A8B"));
  EXPECT_EQ(rows[1].copy, QStringLiteral("1A2B3C4D5E6F7A8B"));
  EXPECT_TRUE(rows[2].secret);
  EXPECT_FALSE(rows[2].copy);
  EXPECT_EQ(rows[2].value, QStringLiteral("••••  ••••  ••••"));
  EXPECT_EQ(d.state->toggleTooltip(), QStringLiteral("显示密码"));
  d.state->toggleShown();
  EXPECT_EQ(d.state->rows()[2].value, QStringLiteral("abcd 1234 efgh"));
  EXPECT_EQ(d.state->toggleTooltip(), QStringLiteral("隐藏密码"));

  d.clock.advance(600'000 - 1);
  EXPECT_TRUE(d.state->hasAccess());
  EXPECT_FALSE(d.state->message());
  d.clock.advance(1000);  // the first tick at or after 600 s
  EXPECT_FALSE(d.state->hasAccess());
  EXPECT_FALSE(d.state->shown());
  EXPECT_EQ(d.state->message(), QStringLiteral("密码已过期，请重新生成。"));
  EXPECT_EQ(d.closes, 0);
}

TEST(AccessDialog, AnOpeningPasswordExpiresAfterItsRemainingTime) {
  const struct {
    std::optional<int> remaining;
    std::int64_t lifetimeMs;
  } cases[] = {{30, 30'000}, {std::nullopt, 600'000}};
  for (const auto& c : cases) {
    Json access = kIssued;
    if (c.remaining) {
      access["remaining"] = *c.remaining;
    } else {
      access.erase("remaining");
    }
    Dialog d(access);
    d.clock.advance(c.lifetimeMs - 1000);
    EXPECT_TRUE(d.state->hasAccess());
    d.clock.advance(1000);
    EXPECT_FALSE(d.state->hasAccess());
  }
}

TEST(AccessDialog, TheRelayIssuesThroughTheDeviceId) {
  Dialog d;
  d.state->setRelay(true);
  d.state->generate();
  EXPECT_EQ(d.issues, std::vector<std::uint32_t>{123456789});
  d.fail = true;
  d.state->generate();
  EXPECT_EQ(d.state->message(), QStringLiteral("请先选择局域网地址并开始普通桌面或窗口共享。"));
  EXPECT_TRUE(d.state->hasAccess());  // the password shown stays until replaced

  Dialog bad(std::nullopt, "12345abcd");
  bad.state->setRelay(true);
  bad.state->generate();
  EXPECT_TRUE(bad.issues.empty());
  EXPECT_EQ(bad.state->message(), QStringLiteral("请先选择局域网地址并开始普通桌面或窗口共享。"));
}

TEST(AccessDialog, SwitchingTheRelayDropsThePasswordAndItsExpiry) {
  Dialog d;
  d.state->generate();
  d.state->toggleShown();
  d.state->setRelay(true);
  EXPECT_FALSE(d.state->hasAccess());
  EXPECT_FALSE(d.state->shown());
  EXPECT_TRUE(d.issues.size() == 1u);  // nothing sent
  d.clock.advance(601'000);
  EXPECT_FALSE(d.state->message());  // no expiry notice for a password no longer shown
}

TEST(AccessDialog, ClosesWithinASecondOfTheShareEnding) {
  Dialog d;
  d.clock.advance(2500);
  d.status = -1;
  d.clock.advance(1000);
  EXPECT_EQ(d.closes, 1);
  d.clock.advance(5000);
  EXPECT_EQ(d.closes, 1);  // the timer stopped
}

TEST(AccessDialog, RendersOnlyWhenTheStatusChanges) {
  Dialog d;
  d.clock.advance(3000);
  EXPECT_EQ(d.renders, 0);
  d.status = 2;
  d.clock.advance(1000);
  EXPECT_EQ(d.renders, 1);
  EXPECT_EQ(d.state->status(), 2);
}

}  // namespace
}  // namespace sharing
