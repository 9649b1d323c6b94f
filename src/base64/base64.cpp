// Strict Base64 codec. Decoding looks up each of four characters in its own table whose
// entries are already shifted into place, ORs them into three output bytes, and ORs every
// entry into one accumulator: an invalid character carries a bit above the 24 data bits, so a
// single test after the loop replaces per-character branches. Encoding maps 12 input bits to
// two characters with one lookup.
#include "base64/base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace base64 {
namespace {

static_assert(std::endian::native == std::endian::little, "word stores assume little endian");

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::uint32_t kInvalid = 0x0100'0000;

constexpr int sextet(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Table `pos` (0..3) gives a character's contribution to the little-endian word whose low
// three bytes are the quad's output bytes in order.
constexpr std::array<std::uint32_t, 256> make_table(int pos) {
  std::array<std::uint32_t, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    const int s = sextet(static_cast<unsigned char>(i));
    if (s < 0) {
      t[i] = kInvalid;
      continue;
    }
    const auto v = static_cast<std::uint32_t>(s);
    switch (pos) {
      case 0:
        t[i] = v << 2;
        break;
      case 1:
        t[i] = (v >> 4) | ((v & 0xFu) << 12);
        break;
      case 2:
        t[i] = ((v >> 2) << 8) | ((v & 0x3u) << 22);
        break;
      default:
        t[i] = v << 16;
        break;
    }
  }
  return t;
}

constexpr auto kD0 = make_table(0);
constexpr auto kD1 = make_table(1);
constexpr auto kD2 = make_table(2);
constexpr auto kD3 = make_table(3);

inline std::uint32_t quad(const unsigned char* p) {
  return kD0[p[0]] | kD1[p[1]] | kD2[p[2]] | kD3[p[3]];
}

// Two characters for each 12-bit value, first character in the first byte.
constexpr std::array<std::uint16_t, 4096> make_pairs() {
  std::array<std::uint16_t, 4096> t{};
  for (unsigned i = 0; i < 4096; ++i) {
    const auto hi = static_cast<unsigned char>(kAlphabet[i >> 6]);
    const auto lo = static_cast<unsigned char>(kAlphabet[i & 63]);
    // Stored so that a little-endian 16-bit write puts `hi` first.
    t[i] = static_cast<std::uint16_t>(hi | (lo << 8));
  }
  return t;
}

constexpr auto kPairs = make_pairs();

}  // namespace

std::size_t decoded_size(std::string_view text) {
  const std::size_t n = text.size();
  if (n == 0 || n % 4 != 0) return 0;
  std::size_t pad = 0;
  if (text[n - 1] == '=') ++pad;
  if (text[n - 2] == '=') ++pad;
  return n / 4 * 3 - pad;
}

bool decode(std::string_view text, std::vector<std::uint8_t>& out) {
  const std::size_t n = text.size();
  if (n == 0) {
    out.clear();
    return true;
  }
  if (n % 4 != 0) return false;
  out.resize(decoded_size(text));

  const auto* in = reinterpret_cast<const unsigned char*>(text.data());
  std::uint8_t* dst = out.data();
  const std::size_t full = n / 4 - 1;  // every quad but the last, which may hold padding
  std::uint32_t acc = 0;

  // Each step stores four bytes and advances three; the spare byte lands in the output of
  // the following quad (the last quad always yields at least one byte).
  std::size_t q = 0;
  for (; q + 4 <= full; q += 4) {
    const unsigned char* p = in + q * 4;
    const std::uint32_t a = quad(p);
    const std::uint32_t b = quad(p + 4);
    const std::uint32_t c = quad(p + 8);
    const std::uint32_t d = quad(p + 12);
    acc |= a | b | c | d;
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + 3, &b, 4);
    std::memcpy(dst + 6, &c, 4);
    std::memcpy(dst + 9, &d, 4);
    dst += 12;
  }
  for (; q < full; ++q) {
    const std::uint32_t a = quad(in + q * 4);
    acc |= a;
    std::memcpy(dst, &a, 4);
    dst += 3;
  }
  if (acc & kInvalid) return false;

  // Last quad: "xxxx", "xxx=" or "xx==", with the spare bits of the last character zero.
  const unsigned char* p = in + full * 4;
  std::uint32_t v = 0;
  std::size_t bytes = 3;
  if (p[3] != '=') {
    v = quad(p);
  } else if (p[2] != '=') {
    v = kD0[p[0]] | kD1[p[1]] | kD2[p[2]];
    if (v & 0xFF'0000u) return false;  // spare bits of the third character
    bytes = 2;
  } else {
    v = kD0[p[0]] | kD1[p[1]];
    if (v & 0xFF00u) return false;  // spare bits of the second character
    bytes = 1;
  }
  if (v & kInvalid) return false;
  for (std::size_t i = 0; i < bytes; ++i) dst[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return true;
}

void encode(std::span<const std::uint8_t> bytes, std::string& out) {
  const std::size_t n = bytes.size();
  const std::size_t start = out.size();
  out.resize(start + (n + 2) / 3 * 4);
  char* dst = out.data() + start;
  const std::uint8_t* src = bytes.data();

  std::size_t i = 0;
  for (; i + 3 <= n; i += 3) {
    const std::uint32_t v =
        (std::uint32_t{src[i]} << 16) | (std::uint32_t{src[i + 1]} << 8) | src[i + 2];
    std::memcpy(dst, &kPairs[v >> 12], 2);
    std::memcpy(dst + 2, &kPairs[v & 0xFFFu], 2);
    dst += 4;
  }
  const std::size_t rest = n - i;
  if (rest == 0) return;
  const std::uint32_t v =
      (std::uint32_t{src[i]} << 16) | (rest == 2 ? std::uint32_t{src[i + 1]} << 8 : 0u);
  dst[0] = kAlphabet[v >> 18];
  dst[1] = kAlphabet[(v >> 12) & 63];
  dst[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
  dst[3] = '=';
}

std::string encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  encode(bytes, out);
  return out;
}

}  // namespace base64
