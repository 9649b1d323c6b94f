// Fuzzes Decoder::decode_frame: the input is one or more frame messages separated by line
// feeds, decoded in order by one decoder in the mode the first byte picks, so later lines
// meet the state that earlier ones built (patches, same frames, deltas). A second decoder
// gets each line cut down to the decoder's keys (as the agent reads replies) and must
// judge it alike, and the streaming search of decoded texts must agree with a search of
// the parsed tree.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoder/decoder.h"
#include "decoder/message_keys.h"
#include "json/member_scan.h"
#include "json/reader.h"

namespace {

constexpr std::string_view kNeedle = "zq";  // never part of a number or a literal

bool tree_holds(json::Element e) {
  using simdjson::dom::element_type;
  switch (e.type()) {
    case element_type::STRING:
      return e.get_string().value_unsafe().find(kNeedle) != std::string_view::npos;
    case element_type::ARRAY: {
      const simdjson::dom::array items = e.get_array().value_unsafe();
      for (json::Element item : items) {
        if (tree_holds(item)) return true;
      }
      return false;
    }
    case element_type::OBJECT: {
      const simdjson::dom::object fields = e.get_object().value_unsafe();
      for (auto field : fields) {
        if (field.key.find(kNeedle) != std::string_view::npos || tree_holds(field.value)) {
          return true;
        }
      }
      return false;
    }
    default:
      return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_pixels = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  decoder::Decoder d, cut_d;
  decoder::Frame frame, cut_frame;
  std::string cut;
  std::array<json::MemberText, decoder::kMessageKeys.size()> found;
  json::Reader reader;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const decoder::Error e = d.decode_frame(line, keep_pixels, frame);
    if (e == decoder::Error::none && !d.spare().empty() && d.spare() != d.canvas())
      __builtin_trap();
    if (d.seq() != 0 && d.pixels().size() != d.width() * d.height() * 4) __builtin_trap();
    cut.assign(line);
    const json::Scan scan = json::scan_members(cut, decoder::kMessageKeys, found);
    if ((scan == json::Scan::invalid) != (e == decoder::Error::invalid_json)) __builtin_trap();
    const decoder::Error cut_e =
        cut_d.decode_frame(scan == json::Scan::object ? cut : line, keep_pixels, cut_frame);
    if (cut_e != e || cut_d.seq() != d.seq() || cut_d.pixels() != d.pixels()) __builtin_trap();
    json::Element root;
    if (reader.read(line, root)) {
      const bool streamed =
          line.find(kNeedle) != std::string_view::npos || json::decoded_texts_hold(line, kNeedle);
      if (streamed != tree_holds(root)) __builtin_trap();
    }
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
