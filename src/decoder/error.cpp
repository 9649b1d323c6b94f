/*
 * Maps a refusal code to the text callers pass on; the views point at string literals, so they
 * stay valid for the whole run and nothing is allocated.
 */
#include "decoder/error.h"

namespace decoder {

std::string_view code(Error e) {
  // There is no default label, so a compiler that checks enum switches can report an enumerator
  // that has no text here.
  switch (e) {
    case Error::none:
      return "";
    case Error::input_too_large:
      return "input_too_large";
    case Error::invalid_json:
      return "invalid_json";
    case Error::remote_error:
      return "remote_error";
    case Error::invalid_sequence:
      return "invalid_sequence";
    case Error::stale_sequence:
      return "stale_sequence";
    case Error::invalid_size:
      return "invalid_size";
    case Error::invalid_dimension:
      return "invalid_dimension";
    case Error::unsupported_window_size:
      return "unsupported_window_size";
    case Error::invalid_kind:
      return "invalid_kind";
    case Error::invalid_copy:
      return "invalid_copy";
    case Error::invalid_blocks:
      return "invalid_blocks";
    case Error::resync_required:
      return "resync_required";
    case Error::missing_metadata:
      return "missing_metadata";
    case Error::invalid_window:
      return "invalid_window";
    case Error::missing_digest:
      return "missing_digest";
    case Error::corrupt_frame:
      return "corrupt_frame";
    case Error::invalid_block:
      return "invalid_block";
    case Error::invalid_base64:
      return "invalid_base64";
    case Error::invalid_png:
      return "invalid_png";
    case Error::invalid_control_delta:
      return "invalid_control_delta";
  }
  // Reached only by a value outside the enumerators, such as one cast from an integer; it reads
  // the same as none.
  return "";
}

}  // namespace decoder
