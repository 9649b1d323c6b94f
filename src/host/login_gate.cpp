/*
 * Decides each login attempt against a one-time password held in memory and a fixed password's
 * hash fetched through a callback. An attempt first passes the limits, then tries the one-time
 * password, and only then pays for the slow hash; a miss is recorded for the address and for
 * everyone together. Logins hold checkMutex_ from start to end and take mutex_ inside it, in that
 * order, while issue() and remaining() take mutex_ alone and so never wait for a hash.
 */
#include "host/login_gate.h"

#include <openssl/crypto.h>
#include <sys/random.h>

#include <array>

#include "host/password_hash.h"

namespace host {

namespace {

// `count` decimal digits from the system's random source, each equally likely; empty when
// the source fails.
std::string randomDigits(std::size_t count) {
  std::string digits;
  std::array<std::uint8_t, 32> bytes{};
  while (digits.size() < count) {
    if (getrandom(bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size())) return {};
    for (const std::uint8_t b : bytes) {
      // Bytes 250 to 255 would map to 0 to 5 and make those digits likelier, so they are skipped;
      // 137 gives 7.
      if (b >= 250 || digits.size() == count) continue;  // 250 = 25 * 10: no digit favoured
      digits.push_back(static_cast<char>('0' + b % 10));
    }
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return digits;
}

void forget(std::string& secret) {
  // Wiped before clear(), which only sets the length to zero and would leave the characters in the
  // buffer.
  OPENSSL_cleanse(secret.data(), secret.size());
  secret.clear();
}

}  // namespace

std::string_view code(LoginGate::Verdict v) {
  switch (v) {
    case LoginGate::Verdict::accepted:
      return "ok";
    case LoginGate::Verdict::rate_limited:
      return "rate_limited";
    case LoginGate::Verdict::bad_password:
      break;
  }
  return "bad_password";
}

LoginGate::LoginGate(FixedHash fixed, Clock clock)
    : fixedHash_(std::move(fixed)), clock_(std::move(clock)) {}

std::optional<std::string> LoginGate::issue() {
  std::string fresh = randomDigits(kOneTimeDigits);
  std::lock_guard<std::mutex> lock(mutex_);
  // Dropped before the failure test, so a failed draw leaves no password usable instead of the old
  // one.
  forget(oneTime_);
  if (fresh.empty()) return std::nullopt;
  oneTime_ = fresh;
  expires_ = clock_() + kOneTimeValidity;
  return fresh;
}

int LoginGate::remaining() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (oneTime_.empty()) return 0;
  const auto left = expires_ - clock_();
  if (left <= std::chrono::steady_clock::duration::zero()) return 0;
  // Rounded up so that 0 means expired: with 0.3 s left this gives 1, and check() still accepts
  // the password.
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

bool LoginGate::fixed() const { return fixedHash_ && fixedHash_().has_value(); }

bool LoginGate::limitedLocked(std::uint32_t peer, TimePoint now) {
  if (allLimitedUntil_) {
    if (now < *allLimitedUntil_) return true;
    // An expired limit is removed by the first login that meets it; no timer does this.
    allLimitedUntil_.reset();
  }
  const auto it = peers_.find(peer);
  if (it == peers_.end() || !it->second.limitedUntil) return false;
  if (now < *it->second.limitedUntil) return true;
  it->second.limitedUntil.reset();
  // Without this reset the count would still be 5, and a single further miss would limit the
  // address again.
  it->second.wrong = 0;
  return false;
}

void LoginGate::wrongLocked(std::uint32_t peer, TimePoint now) {
  // Only a new address needs room; one already in the map reuses its record.
  if (!peers_.contains(peer) && peers_.size() >= kPeersKept) {
    // Forget the address quiet for longest, one not held back now.
    auto oldest = peers_.end();
    for (auto it = peers_.begin(); it != peers_.end(); ++it) {
      const bool held = it->second.limitedUntil && now < *it->second.limitedUntil;
      if (!held && (oldest == peers_.end() || it->second.last < oldest->second.last)) oldest = it;
    }
    if (oldest != peers_.end()) peers_.erase(oldest);
  }
  Peer& record = peers_[peer];
  record.last = now;
  // With the fifth miss at 100 s, logins from this address are refused until 160 s.
  if (++record.wrong >= kWrongBeforeLimit) record.limitedUntil = now + kLimitTime;
  // The times are in order, so dropping from the front leaves just the misses less than 60 s old.
  while (!recentWrong_.empty() && now - recentWrong_.front() >= kLimitTime) {
    recentWrong_.pop_front();
  }
  recentWrong_.push_back(now);
  if (static_cast<int>(recentWrong_.size()) >= kWrongForAll) {
    allLimitedUntil_ = now + kLimitTime;
    // Emptied so that the misses that set this limit are not counted again towards the next.
    recentWrong_.clear();
  }
}

LoginGate::Verdict LoginGate::refuse(std::uint32_t peer) {
  std::lock_guard<std::mutex> one(checkMutex_);
  const auto now = clock_();
  std::lock_guard<std::mutex> lock(mutex_);
  if (limitedLocked(peer, now)) return Verdict::rate_limited;
  wrongLocked(peer, now);
  return Verdict::bad_password;
}

LoginGate::Verdict LoginGate::check(std::uint32_t peer, std::string_view password) {
  std::lock_guard<std::mutex> one(checkMutex_);
  // Read after the wait for checkMutex_, so a queued login is judged by the time its turn comes.
  const auto now = clock_();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (limitedLocked(peer, now)) return Verdict::rate_limited;
    std::string typed;
    typed.reserve(password.size());  // no regrowth, which would leave copies behind
    for (const char c : password) {
      if (c != ' ') typed.push_back(c);
    }
    // The lengths are compared first because CRYPTO_memcmp reads the same number of bytes from
    // both; "1234 5678 9012" has shrunk from 14 characters to 12 by now.
    const bool oneTime = !oneTime_.empty() && now < expires_ && typed.size() == oneTime_.size() &&
                         CRYPTO_memcmp(typed.data(), oneTime_.data(), typed.size()) == 0;
    forget(typed);
    if (oneTime) {
      forget(oneTime_);  // single use
      peers_.erase(peer);
      return Verdict::accepted;
    }
  }
  // The slow hash outside the state lock, so queries are not held up by it.
  const std::optional<std::string> hash = fixedHash_ ? fixedHash_() : std::nullopt;
  // Takes the password as it was typed: spaces count in the fixed one.
  const bool fixedOk = hash && verifyPassword(*hash, password);
  std::lock_guard<std::mutex> lock(mutex_);
  if (fixedOk) {
    peers_.erase(peer);
    return Verdict::accepted;
  }
  wrongLocked(peer, now);
  return Verdict::bad_password;
}

}  // namespace host
