// The fixed password as the host library keeps it: a salted scrypt hash, never the text.
//
// A hash is one printable text, "scrypt$N$r$p$salt$key" (N, r, p in decimal; salt and key
// in lower-case hex), so that the cost can grow later while older hashes still verify.
// Verifying refuses hashes whose cost exceeds what this build would make, so a changed
// settings file cannot make a login burn memory or time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host {

// The hash of `password` with a fresh random salt, or nothing when the random source or
// the key derivation fails.
std::optional<std::string> hashPassword(std::string_view password);

// Whether `password` is the one `hash` was made from (compared in constant time). False for
// a hash that is not of the form above.
bool verifyPassword(std::string_view hash, std::string_view password);

// Whether `hash` has the form above and an acceptable cost.
bool wellFormedHash(std::string_view hash);

}  // namespace host
