/*
 * Turns a password into a self-describing scrypt text and checks a password against such a text.
 * Hashing draws a salt, derives a key and joins the fields; verifying parses the text back,
 * derives again with the salt and cost found in it, and compares the keys. Both go through
 * derive(), and parse() is the single gate for stored text, so its bounds hold before any costly
 * work starts. No state is kept between calls.
 */
#include "host/password_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <charconv>
#include <vector>

#include "digest/digest.h"

namespace host {

namespace {

// About 32 MiB and a tenth of a second per hash on a desktop.
constexpr std::uint64_t kCost = 1u << 15;
constexpr std::uint64_t kBlockSize = 8;
constexpr std::uint64_t kParallel = 1;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kKeyBytes = 32;
// Must stay above what the highest cost needs: 128 * 32768 * 8 bytes is 32 MiB, plus scrypt's
// smaller buffers.
constexpr std::uint64_t kMaxMemory = 64u << 20;

// The fields of a hash text; while a new hash is being made, key stays empty and the derived key
// is kept apart.
struct Parts {
  std::uint64_t n = 0, r = 0, p = 0;
  std::vector<unsigned char> salt, key;
};

int nibble(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Lower-case hex only, as digest::to_hex writes it.
std::optional<std::vector<unsigned char>> unhex(std::string_view text) {
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  std::vector<unsigned char> out(text.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    // "7f" gives 7 and 15, so 7 << 4 | 15 = 127; a -1 from either digit must be caught before the
    // shift.
    const int high = nibble(text[2 * i]), low = nibble(text[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    out[i] = static_cast<unsigned char>(high << 4 | low);
  }
  return out;
}

std::optional<std::uint64_t> decimal(std::string_view text) {
  // Ten digits always fit in 64 bits, so the value cannot overflow. Refusing a leading zero also
  // refuses 0 itself and leaves one spelling for each number.
  if (text.empty() || text.size() > 10 || text[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole field must be digits: "8x" stops early at the x and is refused.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<Parts> parse(std::string_view hash) {
  std::array<std::string_view, 6> field;
  for (std::size_t i = 0; i < field.size(); ++i) {
    const std::size_t dollar = hash.find('$');
    // The first five fields must end in a dollar sign and the sixth must not, so both a missing
    // and an extra field are refused.
    if ((dollar == std::string_view::npos) != (i + 1 == field.size())) return std::nullopt;
    field[i] = hash.substr(0, dollar);
    hash.remove_prefix(dollar == std::string_view::npos ? hash.size() : dollar + 1);
  }
  if (field[0] != "scrypt") return std::nullopt;
  const auto n = decimal(field[1]), r = decimal(field[2]), p = decimal(field[3]);
  auto salt = unhex(field[4]);
  auto key = unhex(field[5]);
  // Everything must have been read before the values are used below. There the salt may be longer
  // than 16 bytes, but the key must be exactly 32, since verifyPassword() compares that many.
  if (!n || !r || !p || !salt || !key) return std::nullopt;
  // At most this build's cost: N a power of two, memory 128·N·r within the limit.
  if (*n < 2 || (*n & (*n - 1)) != 0 || *n > kCost || *r > kBlockSize || *p > kParallel ||
      salt->size() < kSaltBytes || key->size() != kKeyBytes) {
    return std::nullopt;
  }
  return Parts{*n, *r, *p, std::move(*salt), std::move(*key)};
}

// Writes kKeyBytes bytes to `key`, which the caller must provide; on false its content must not be
// used.
bool derive(std::string_view password, const Parts& parts, unsigned char* key) {
  return EVP_PBE_scrypt(password.data(), password.size(), parts.salt.data(), parts.salt.size(),
                        parts.n, parts.r, parts.p, kMaxMemory, key, kKeyBytes) == 1;
}

}  // namespace

std::optional<std::string> hashPassword(std::string_view password) {
  Parts parts{kCost, kBlockSize, kParallel, std::vector<unsigned char>(kSaltBytes), {}};
  if (RAND_bytes(parts.salt.data(), static_cast<int>(parts.salt.size())) != 1) {
    return std::nullopt;
  }
  unsigned char key[kKeyBytes];
  if (!derive(password, parts, key)) return std::nullopt;
  // The order and separators must match what parse() expects: "scrypt$32768$8$1$", then 32 hex
  // digits of salt, a dollar sign and 64 of key.
  std::string hash = "scrypt$" + std::to_string(parts.n) + "$" + std::to_string(parts.r) + "$" +
                     std::to_string(parts.p) + "$" + digest::to_hex(parts.salt) + "$" +
                     digest::to_hex({key, kKeyBytes});
  OPENSSL_cleanse(key, sizeof key);
  return hash;
}

bool verifyPassword(std::string_view hash, std::string_view password) {
  const auto parts = parse(hash);
  if (!parts) return false;
  unsigned char key[kKeyBytes];
  // The comparison runs only after a successful derivation, as `key` is uninitialised until then.
  const bool same =
      derive(password, *parts, key) && CRYPTO_memcmp(key, parts->key.data(), kKeyBytes) == 0;
  OPENSSL_cleanse(key, sizeof key);
  return same;
}

// Runs the same parse as verifyPassword() but derives nothing, so it is cheap.
bool wellFormedHash(std::string_view hash) { return parse(hash).has_value(); }

}  // namespace host
