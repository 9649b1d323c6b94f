// The codes with which the decoder refuses a frame message. Their names are the protocol's
// lower_snake_case strings (see code()).
#pragma once

#include <cstdint>
#include <string_view>

namespace decoder {

enum class Error : std::uint8_t {
  none,
  input_too_large,
  invalid_json,
  remote_error,
  invalid_sequence,
  stale_sequence,
  invalid_size,
  invalid_dimension,
  unsupported_window_size,
  invalid_kind,
  invalid_copy,
  invalid_blocks,
  resync_required,
  missing_metadata,
  invalid_window,
  missing_digest,
  corrupt_frame,
  invalid_block,
  invalid_base64,
  invalid_png,
  invalid_control_delta,
};

// The code's text, e.g. "resync_required"; "" for none.
std::string_view code(Error e);

}  // namespace decoder
