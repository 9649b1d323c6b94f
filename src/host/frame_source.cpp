/*
 * Gives each capture outcome its fixed text; a value outside the enum falls past the switch and
 * reads as capture_failed.
 */
#include "host/frame_source.h"

namespace host {

std::string_view code(CaptureFailure f) {
  switch (f) {
    case CaptureFailure::none:
      return "";
    case CaptureFailure::capture_failed:
      return "capture_failed";
    case CaptureFailure::unavailable:
      return "unavailable";
    case CaptureFailure::window_changed:
      return "window_changed";
  }
  return "capture_failed";
}

}  // namespace host
