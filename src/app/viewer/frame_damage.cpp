#include "app/viewer/frame_damage.h"

#include <array>
#include <optional>

#include "base64/base64.h"
#include "json/reader.h"

namespace viewer {

namespace {

constexpr std::size_t kMaxItems = 6;  // the longest array read here: the copy rectangle

// The elements of an array of exactly `count` (at most kMaxItems) elements.
bool items(json::Node node, std::size_t count, std::array<json::Node, kMaxItems>& out) {
  const std::optional<simdjson::dom::array> array = node.as_array();
  if (!array || array->size() != count) return false;
  std::size_t i = 0;
  for (const json::Element e : *array) out[i++] = json::Node(e);
  return true;
}

// x, y, w, h as a rectangle inside width × height, or false.
bool inside(std::uint64_t x, std::uint64_t y, std::uint64_t w, std::uint64_t h, std::uint32_t width,
            std::uint32_t height, ChangedRect& out) {
  if (w < 1 || h < 1 || w > width || h > height || x > width - w || y > height - h) return false;
  out = {static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y),
         static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  return true;
}

// Integers `first` to `first` + n − 1 of `nodes`, each unsigned.
template <std::size_t N>
bool unsigneds(const std::array<json::Node, kMaxItems>& nodes, std::size_t first,
               std::array<std::uint64_t, N>& out) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::optional<std::uint64_t> v = nodes[first + i].as_unsigned();
    if (!v) return false;
    out[i] = *v;
  }
  return true;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
  return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// Width and height from the header chunk that opens a PNG file given in Base64: the first
// 32 characters are 24 bytes (signature, chunk length 13, "IHDR", width, height).
bool pngSize(std::string_view text, std::uint64_t& width, std::uint64_t& height) {
  static constexpr std::uint8_t kHead[16] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n',
                                             0,    0,   0,   13,  'I',  'H',  'D',  'R'};
  if (text.size() < 32) return false;
  std::vector<std::uint8_t> bytes;
  if (!base64::decode(text.substr(0, 32), bytes) || bytes.size() != 24) return false;
  for (std::size_t i = 0; i < sizeof kHead; ++i) {
    if (bytes[i] != kHead[i]) return false;
  }
  width = bigEndian(bytes.data() + 16);
  height = bigEndian(bytes.data() + 20);
  return true;
}

}  // namespace

FrameDamageReader::FrameDamageReader() : reader_(std::make_unique<json::Reader>()) {}
FrameDamageReader::~FrameDamageReader() = default;

bool FrameDamageReader::read(std::string_view message, std::uint32_t width, std::uint32_t height,
                             std::vector<ChangedRect>& out) {
  out.clear();
  json::Element root;
  if (!reader_->read(message, root)) return false;
  const json::Node video = json::Node(root)["video"];
  if (video["kind"].as_text() != "patch") return false;
  std::array<json::Node, kMaxItems> size;
  if (!items(video["size"], 2, size) || size[0].as_unsigned() != width ||
      size[1].as_unsigned() != height) {
    return false;
  }
  // The digest decides the block format, as it does for the decoder.
  const bool lz4 = video["blake3"].is_text();
  if (!lz4 && !video["sha256"].is_text()) return false;
  const std::optional<simdjson::dom::array> blocks = video["blocks"].as_array();
  if (!blocks) return false;

  std::array<json::Node, kMaxItems> block;
  ChangedRect rect;
  for (const json::Element e : *blocks) {
    std::array<std::uint64_t, 4> v{};
    if (lz4) {
      if (!items(json::Node(e), 5, block) || !unsigneds(block, 0, v)) return false;
    } else {
      std::array<std::uint64_t, 2> at{};
      const auto png = items(json::Node(e), 3, block) ? block[2].as_text() : std::nullopt;
      if (!png || !unsigneds(block, 0, at) || !pngSize(*png, v[2], v[3])) return false;
      v[0] = at[0];
      v[1] = at[1];
    }
    if (!inside(v[0], v[1], v[2], v[3], width, height, rect)) return false;
    out.push_back(rect);
  }
  const json::Node copy = video["copyRect"];
  if (copy.present()) {
    std::array<std::uint64_t, 6> c{};
    if (!lz4 || !items(copy, 6, block) || !unsigneds(block, 0, c) ||
        !inside(c[2], c[3], c[4], c[5], width, height, rect)) {
      return false;
    }
    out.push_back(rect);
  }
  return !out.empty();  // an accepted patch always paints something
}

void PendingChanges::add(std::span<const ChangedRect> rects) {
  if (everything_) return;
  if (rects_.size() + rects.size() > kMaxRects) {
    addEverything();
    return;
  }
  for (const ChangedRect& r : rects) {
    rects_.push_back(r);
    area_ += std::uint64_t{r.width} * r.height;
  }
}

void PendingChanges::addEverything() {
  everything_ = true;
  rects_.clear();
  area_ = 0;
}

void PendingChanges::clear() {
  everything_ = false;
  rects_.clear();
  area_ = 0;
}

}  // namespace viewer
