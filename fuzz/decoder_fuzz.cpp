// Fuzzes Decoder::decode_frame: the input is one or more frame messages separated by line
// feeds, decoded in order by one decoder in the mode the first byte picks, so later lines
// meet the state that earlier ones built (patches, same frames, deltas).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "decoder/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool keep_pixels = (data[0] & 1) != 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  decoder::Decoder d;
  decoder::Frame frame;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    const decoder::Error e = d.decode_frame(line, keep_pixels, frame);
    if (e == decoder::Error::none && !d.spare().empty() && d.spare() != d.canvas())
      __builtin_trap();
    if (d.seq() != 0 && d.pixels().size() != d.width() * d.height() * 4) __builtin_trap();
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
