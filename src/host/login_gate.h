// Who may log in to a LAN share, and what a login is answered.
//
// Two passwords open it: the one-time password (issue() makes a fresh one, replacing the
// one before; it works once and for 10 minutes) and the fixed password, whose salted hash
// the settings keep and which is read at every login, so a password changed during a
// share counts from the next login on. The one-time password is 12 digits; the spaces
// of its grouped form ("1234 5678 9012") may be typed along.
//
// Guessing is limited per peer address: after 5 wrong passwords in a row from one address
// its logins are refused with "rate_limited" for 60 seconds, unchecked; a good password
// ends that address's run of wrong ones. Above that, a ceiling for all addresses together:
// 30 wrong passwords within 60 seconds refuse every login for 60 seconds, which takes at
// least six addresses guessing at their full rate, so one peer cannot lock the others
// out. At most 1,024 addresses are remembered; the oldest quiet ones are forgotten first.
// Logins are checked one at a time, so the fixed password's slow hash also paces a
// guesser.
//
// Secrets are compared in constant time and never leave the class except through issue().
// Thread-safe. The clock is the caller's (a virtual one in tests).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace host {

class LoginGate {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  // The stored fixed password's hash, none when no fixed password is set.
  using FixedHash = std::function<std::optional<std::string>()>;

  enum class Verdict : std::uint8_t { accepted, bad_password, rate_limited };

  static constexpr std::chrono::seconds kOneTimeValidity{600};
  static constexpr int kWrongBeforeLimit = 5;
  static constexpr std::chrono::seconds kLimitTime{60};
  static constexpr int kWrongForAll = 30;  // within kLimitTime, from all addresses
  static constexpr std::size_t kPeersKept = 1024;
  static constexpr std::size_t kOneTimeDigits = 12;

  explicit LoginGate(FixedHash fixed, Clock clock = std::chrono::steady_clock::now);

  // A fresh one-time password, which replaces the one before; none when the system's
  // random source fails (the one before is then gone too).
  std::optional<std::string> issue();
  // Whole seconds the one-time password stays valid (rounded up); 0 once it is used or
  // expired, or before the first issue.
  int remaining() const;
  // Whether a fixed password is set now.
  bool fixed() const;

  // One login attempt from `peer` (its IPv4 address); an accepted one-time password is
  // used up.
  Verdict check(std::uint32_t peer, std::string_view password);
  // A login from `peer` that brought no password the share could check (a malformed
  // request): counted as a wrong one.
  Verdict refuse(std::uint32_t peer);

 private:
  FixedHash fixedHash_;
  Clock clock_;
  std::mutex checkMutex_;  // one login at a time
  mutable std::mutex mutex_;
  std::string oneTime_;  // empty: none usable
  std::chrono::steady_clock::time_point expires_{};
  using TimePoint = std::chrono::steady_clock::time_point;
  struct Peer {
    int wrong = 0;  // in a row
    std::optional<TimePoint> limitedUntil;
    TimePoint last{};
  };
  // Whether `peer` or everyone is limited now; mutex_ held.
  bool limitedLocked(std::uint32_t peer, TimePoint now);
  // Counts a wrong password from `peer`; mutex_ held.
  void wrongLocked(std::uint32_t peer, TimePoint now);
  std::unordered_map<std::uint32_t, Peer> peers_;
  std::deque<TimePoint> recentWrong_;  // every address's wrong passwords, newest last
  std::optional<TimePoint> allLimitedUntil_;
};

// "bad_password" or "rate_limited" (the login's refusal codes); "ok" for accepted.
std::string_view code(LoginGate::Verdict v);

}  // namespace host
