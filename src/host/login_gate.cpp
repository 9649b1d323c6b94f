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
      if (b >= 250 || digits.size() == count) continue;  // 250 = 25 * 10: no digit favoured
      digits.push_back(static_cast<char>('0' + b % 10));
    }
  }
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return digits;
}

void forget(std::string& secret) {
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
  return static_cast<int>(std::chrono::ceil<std::chrono::seconds>(left).count());
}

bool LoginGate::fixed() const { return fixedHash_ && fixedHash_().has_value(); }

LoginGate::Verdict LoginGate::check(std::string_view password) {
  std::lock_guard<std::mutex> one(checkMutex_);
  const auto now = clock_();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (limitedUntil_) {
      if (now < *limitedUntil_) return Verdict::rate_limited;
      limitedUntil_.reset();
      wrong_ = 0;
    }
    std::string typed;
    for (const char c : password) {
      if (c != ' ') typed.push_back(c);
    }
    const bool oneTime = !oneTime_.empty() && now < expires_ && typed.size() == oneTime_.size() &&
                         CRYPTO_memcmp(typed.data(), oneTime_.data(), typed.size()) == 0;
    forget(typed);
    if (oneTime) {
      forget(oneTime_);  // single use
      wrong_ = 0;
      return Verdict::accepted;
    }
  }
  // The slow hash outside the state lock, so queries are not held up by it.
  const std::optional<std::string> hash = fixedHash_ ? fixedHash_() : std::nullopt;
  const bool fixedOk = hash && verifyPassword(*hash, password);
  std::lock_guard<std::mutex> lock(mutex_);
  if (fixedOk) {
    wrong_ = 0;
    return Verdict::accepted;
  }
  if (++wrong_ >= kWrongBeforeLimit) limitedUntil_ = now + kLimitTime;
  return Verdict::bad_password;
}

}  // namespace host
