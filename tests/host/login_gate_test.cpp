// The LAN share's logins on a virtual clock: the one-time password works once and for ten
// minutes, the fixed password is read from the settings at every login, and a run of wrong
// passwords from one address is refused for a minute, and all addresses' only above a
// ceiling that one address cannot reach.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>

#include "host/login_gate.h"
#include "host/password_hash.h"

namespace {

using namespace std::chrono_literals;
using host::LoginGate;
using Verdict = LoginGate::Verdict;

constexpr std::uint32_t kPeer = 0x0A000002;  // 10.0.0.2

struct Gate {
  Gate() : gate([this] { return fixed; }, [this] { return now; }) {}
  std::optional<std::string> fixed;
  std::chrono::steady_clock::time_point now{};
  LoginGate gate;
};

// "123456789012" as the dialog shows it: "1234 5678 9012".
std::string grouped(const std::string& p) {
  return p.substr(0, 4) + " " + p.substr(4, 4) + " " + p.substr(8);
}

TEST(LoginGate, OneTimePasswordWorksOnceWithinTenMinutes) {
  Gate g;
  EXPECT_EQ(g.gate.remaining(), 0);
  EXPECT_EQ(g.gate.check(kPeer, "000000000000"), Verdict::bad_password);  // none issued yet

  const auto first = g.gate.issue();
  ASSERT_TRUE(first);
  EXPECT_TRUE(std::regex_match(*first, std::regex("[0-9]{12}")));
  EXPECT_EQ(g.gate.remaining(), 600);
  g.now += 1500ms;
  EXPECT_EQ(g.gate.remaining(), 599);  // rounded up
  EXPECT_EQ(g.gate.check(kPeer, first->substr(0, 11)), Verdict::bad_password);
  EXPECT_EQ(g.gate.check(kPeer, *first), Verdict::accepted);
  EXPECT_EQ(g.gate.check(kPeer, *first), Verdict::bad_password);  // used up
  EXPECT_EQ(g.gate.remaining(), 0);

  // Typed in groups, just before it expires.
  const auto second = g.gate.issue();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  g.now += 599s;
  EXPECT_EQ(g.gate.remaining(), 1);
  EXPECT_EQ(g.gate.check(kPeer, grouped(*second)), Verdict::accepted);

  // Expired after ten minutes.
  const auto third = g.gate.issue();
  g.now += 600s;
  EXPECT_EQ(g.gate.remaining(), 0);
  EXPECT_EQ(g.gate.check(kPeer, *third), Verdict::bad_password);

  // A new one replaces the one before.
  const auto replaced = g.gate.issue();
  const auto latest = g.gate.issue();
  EXPECT_EQ(g.gate.check(kPeer, *replaced), Verdict::bad_password);
  EXPECT_EQ(g.gate.check(kPeer, *latest), Verdict::accepted);
}

TEST(LoginGate, FixedPasswordAsTheSettingsHoldItNow) {
  Gate g;
  EXPECT_FALSE(g.gate.fixed());
  g.fixed = host::hashPassword("correct horse battery");
  ASSERT_TRUE(g.fixed);
  EXPECT_TRUE(g.gate.fixed());
  EXPECT_EQ(g.gate.check(kPeer, "correct horse battery"), Verdict::accepted);
  EXPECT_EQ(g.gate.check(kPeer, "correct horse battery"), Verdict::accepted);  // not used up
  EXPECT_EQ(g.gate.check(kPeer, "correcthorse battery"), Verdict::bad_password);

  // Changed or deleted during the share: the next login follows.
  g.fixed = host::hashPassword("staple battery horse");
  EXPECT_EQ(g.gate.check(kPeer, "correct horse battery"), Verdict::bad_password);
  EXPECT_EQ(g.gate.check(kPeer, "staple battery horse"), Verdict::accepted);
  g.fixed.reset();
  EXPECT_FALSE(g.gate.fixed());
  EXPECT_EQ(g.gate.check(kPeer, "staple battery horse"), Verdict::bad_password);
}

TEST(LoginGate, WrongPasswordsInARowAreRefusedForAMinute) {
  Gate g;
  const auto password = g.gate.issue();
  ASSERT_TRUE(password);
  // A good password ends a run of wrong ones.
  for (int i = 0; i < LoginGate::kWrongBeforeLimit - 1; ++i) {
    EXPECT_EQ(g.gate.check(kPeer, "wrong"), Verdict::bad_password);
  }
  g.fixed = host::hashPassword("correct horse battery");
  EXPECT_EQ(g.gate.check(kPeer, "correct horse battery"), Verdict::accepted);
  g.fixed.reset();

  for (int i = 0; i < LoginGate::kWrongBeforeLimit; ++i) {
    EXPECT_EQ(g.gate.check(kPeer, "wrong"), Verdict::bad_password) << i;
  }
  // Even the right password is refused unchecked, and is not used up by that.
  EXPECT_EQ(g.gate.check(kPeer, *password), Verdict::rate_limited);
  g.now += 59s;
  EXPECT_EQ(g.gate.check(kPeer, *password), Verdict::rate_limited);
  EXPECT_GT(g.gate.remaining(), 0);
  g.now += 1s;
  EXPECT_EQ(g.gate.check(kPeer, *password), Verdict::accepted);
  EXPECT_EQ(host::code(Verdict::rate_limited), "rate_limited");
  EXPECT_EQ(host::code(Verdict::bad_password), "bad_password");
}

TEST(LoginGate, OneAddressGuessingLocksOutOnlyItself) {
  Gate g;
  const auto password = g.gate.issue();
  ASSERT_TRUE(password);
  constexpr std::uint32_t kOther = 0x0A000003;
  // A guesser at its full rate, minute after minute, never keeps the rightful user out.
  for (int minute = 0; minute < 5; ++minute) {
    for (int i = 0; i < LoginGate::kWrongBeforeLimit; ++i) {
      EXPECT_EQ(g.gate.check(kPeer, "wrong"), Verdict::bad_password) << minute << " " << i;
    }
    EXPECT_EQ(g.gate.check(kPeer, *password), Verdict::rate_limited);
    EXPECT_EQ(g.gate.refuse(kPeer), Verdict::rate_limited);  // a malformed login too
    g.now += LoginGate::kLimitTime;
  }
  EXPECT_EQ(g.gate.check(kOther, *password), Verdict::accepted);

  // Many addresses guessing together meet the ceiling, which then holds for everyone.
  const auto next = g.gate.issue();
  ASSERT_TRUE(next);
  int wrong = 0;
  for (std::uint32_t peer = 0x0A000010; wrong < LoginGate::kWrongForAll; ++peer) {
    for (int i = 0; i < LoginGate::kWrongBeforeLimit - 1 && wrong < LoginGate::kWrongForAll; ++i) {
      EXPECT_EQ(g.gate.check(peer, "wrong"), Verdict::bad_password);
      ++wrong;
    }
  }
  EXPECT_EQ(g.gate.check(kOther, *next), Verdict::rate_limited);
  g.now += LoginGate::kLimitTime;
  EXPECT_EQ(g.gate.check(kOther, *next), Verdict::accepted);
}

}  // namespace
