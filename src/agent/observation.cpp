#include "agent/observation.h"

#include "png/png_writer.h"

namespace agent {
namespace {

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
  // The encoder refuses a buffer that does not hold width × height × 4 bytes.
  if (!png::encode(frame.pixels, frame.width, frame.height, png::Channels::rgba, file)) {
    return net::IoError::other("PNG encoding failed");
  }
  return file;
}

}  // namespace agent
