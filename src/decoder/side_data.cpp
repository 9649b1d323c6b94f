/*
 * Reads the optional fields of a message's JSON root into a Frame, each under its own limits.
 * read_side_data sets the flags first because later fields depend on them: clipboard texts, the
 * lane token, display modes and sound are kept only when the matching flags allow it. A field that
 * fails its check becomes empty, false or JSON null, and reading goes on.
 */
#include "decoder/side_data.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base64/base64.h"
#include "inflate/zlib_stream.h"

namespace decoder {

namespace {

constexpr std::size_t kMaxClipBytes = 2048;
constexpr std::size_t kMaxCursorSide = 96;
constexpr std::size_t kMaxCursorData = 49'152;  // Base64 length of 96 × 96 × 4 bytes
constexpr std::size_t kMaxDisplayModes = 64;
// Base64 length of kMaxAudioBytes: 5760 / 3 × 4 = 7680.
constexpr std::size_t kMaxAudioText = 7680;
constexpr std::size_t kMaxAudioBytes = 5760;  // 2880 samples

bool boolean_or_false(json::Node n) { return n.as_bool().value_or(false); }

// Text that is too long or holds a NUL is dropped whole, not cut. With min_bytes 0 an empty text
// is a valid result, distinct from nullopt.
std::optional<std::string> clip(json::Node n, std::size_t min_bytes) {
  const auto text = n.as_text();
  if (!text || text->size() < min_bytes || text->size() > kMaxClipBytes ||
      text->find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  return std::string(*text);
}

bool lane_token(std::string_view t) {
  return t.size() == 64 && std::all_of(t.begin(), t.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// An empty array stays an empty array while a malformed value gives null, so the two remain
// distinct. Otherwise four unsigned numbers of at most 96 precede one text, whose length is
// checked without decoding it.
nlohmann::json cursor(json::Node n) {
  const auto arr = n.as_array();
  if (!arr) return nullptr;
  const std::size_t count = arr->size();
  if (count == 0) return nlohmann::json::array();
  if (count != 5) return nullptr;
  std::size_t i = 0;
  for (auto e : *arr) {
    const json::Node part(e);
    if (i < 4) {
      const auto v = part.as_unsigned();
      if (!v || *v > kMaxCursorSide) return nullptr;
    } else {
      const auto data = part.as_text();
      if (!data || data->size() > kMaxCursorData) return nullptr;
    }
    ++i;
  }
  return json::to_value(n.element());
}

}  // namespace

std::optional<std::vector<std::uint8_t>> audio_samples(json::Node audio, json::Node audio_delta) {
  std::vector<std::uint8_t> bytes;
  if (!audio_delta.present()) {
    const auto text = audio.as_text();
    if (!text || text->size() > kMaxAudioText || !base64::decode(*text, bytes) ||
        bytes.size() % 2 != 0) {
      return std::nullopt;
    }
    return bytes;
  }
  if (audio.present()) return std::nullopt;
  const auto text = audio_delta.as_text();
  std::vector<std::uint8_t> stream;
  if (!text || text->size() > kMaxAudioText || !base64::decode(*text, stream)) return std::nullopt;
  // The cap is one byte over the limit, so the size check can tell output that is too long from
  // exactly 5760 bytes.
  if (!zlib_stream::inflate_capped(stream, kMaxAudioBytes + 1, bytes) || bytes.empty() ||
      bytes.size() > kMaxAudioBytes || bytes.size() % 2 != 0) {
    return std::nullopt;
  }
  // Differences to samples, wrapping modulo 65,536.
  std::uint16_t sample = 0;
  // Works in place: each little-endian pair is read before it is overwritten, and the running sum
  // lives in `sample`. Bytes 05 00 FE FF (+5, then 65,534, which acts as -2) become 05 00 03 00,
  // samples 5 and 3.
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    const auto d = static_cast<std::uint16_t>(bytes[i] | (bytes[i + 1] << 8));
    sample = static_cast<std::uint16_t>(sample + d);
    bytes[i] = static_cast<std::uint8_t>(sample & 0xFF);
    bytes[i + 1] = static_cast<std::uint8_t>(sample >> 8);
  }
  return bytes;
}

void read_side_data(json::Node root, bool keep_pixels, Frame& frame,
                    std::optional<std::string>& lane) {
  const bool desktop = root["desktop"].is_true();
  frame.desktop = desktop;
  frame.control = boolean_or_false(root["control"]);
  frame.instant = boolean_or_false(root["instant"]);
  frame.ime = boolean_or_false(root["ime"]);
  frame.clipboard = root["clipboard"].is_true() && desktop && root["control"].is_true();
  frame.copy_out = root["copyOut"].is_true() && desktop && root["control"].is_true();
  frame.sound_modes = root["soundModes"].is_true() && desktop;
  frame.input_ok = root["inputOk"].as_bool();

  frame.copied = frame.copy_out ? clip(root["copied"], 1) : std::nullopt;
  frame.clip_text =
      (frame.clipboard && frame.input_ok == true) ? clip(root["clipText"], 0) : std::nullopt;

  // Cleared first, so a token from an earlier call never outlives a message without a valid one.
  lane.reset();
  if (!keep_pixels && desktop && frame.control && frame.instant) {
    const auto token = root["inputLane"].as_text();
    if (token && lane_token(*token)) lane = std::string(*token);
  }

  frame.cursor = cursor(root["cursor"]);

  frame.display_modes = nullptr;
  const json::Node modes = root["displayModes"];
  if (desktop) {
    const auto list = modes["modes"].as_array();
    // The limit applies to the inner list, but the whole enclosing object is stored.
    if (list && list->size() <= kMaxDisplayModes)
      frame.display_modes = json::to_value(modes.element());
  }

  frame.pcm = desktop ? audio_samples(root["audio"], root["audioDelta"]) : std::nullopt;
}

}  // namespace decoder
