/*
 * Renders a held observation as a JSON object or as PNG bytes, leaving the frame itself unchanged.
 */
#include "agent/observation.h"

#include "png/strip_encoder.h"

namespace agent {
namespace {

// An empty pointer becomes JSON null, so "controls" and "window" are present in the metadata
// either way.
nlohmann::json copy_of(const decoder::SharedJson& value) {
  return value ? *value : nlohmann::json(nullptr);
}

}  // namespace

nlohmann::json Observation::metadata() const {
  nlohmann::json out = nlohmann::json::object();
  out["controls"] = copy_of(frame.controls);
  out["frame"] = frame_id;
  out["ok"] = true;
  out["stats"] = stats;
  out["window"] = copy_of(frame.window);
  return out;
}

net::Result<std::vector<std::uint8_t>> Observation::png() const {
  std::vector<std::uint8_t> file;
  // Used only when no shared encoder is set; it ends with this call, so nothing is reused.
  png::StripEncoder once(false);
  png::StripEncoder& encoder = png_encoder ? *png_encoder : once;
  // The encoder refuses a buffer that does not hold width × height × 4 bytes.
  if (!encoder.encode(frame.pixels, frame.width, frame.height, png::Channels::rgba, file)) {
    return net::IoError::other("PNG encoding failed");
  }
  return file;
}

}  // namespace agent
