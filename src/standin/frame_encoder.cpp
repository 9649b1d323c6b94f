// Frame messages from reference pictures. Large values (block texts, pictures) are moved,
// never copied, into the message and the Built; whole-width rectangles are encoded straight
// from the picture without gathering their rows.
#include "standin/frame_encoder.h"

#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base64/base64.h"
#include "digest/digest.h"
#include "inflate/zlib_stream.h"
#include "lz4/lz4_block.h"
#include "png/png_writer.h"
#include "protocol/limits.h"

namespace standin {
namespace {

using nlohmann::json;

constexpr std::size_t kMaxControls = protocol::kMaxControls;

// The sums are taken in 64 bits because x 4294967295 plus w 2 would wrap to 1 in 32 bits and pass.
// An empty rectangle on the far edge still counts as inside.
bool inside(const Picture& p, Rect r) {
  return std::uint64_t{r.x} + r.w <= p.width && std::uint64_t{r.y} + r.h <= p.height;
}

// The RGB rows of `r` as one contiguous run: a view into the picture when `r` spans whole
// rows, otherwise gathered into `scratch`. `r` lies inside the picture.
std::span<const std::uint8_t> rect_bytes(const Picture& p, Rect r,
                                         std::vector<std::uint8_t>& scratch) {
  if (r.w == 0 || r.h == 0) return {};
  const std::size_t stride = std::size_t{p.width} * 3;
  const std::size_t row = std::size_t{r.w} * 3;
  const std::uint8_t* first = p.rgb.data() + std::size_t{r.y} * stride + std::size_t{r.x} * 3;
  // Whole rows lie back to back in the picture, so no copy is needed. The returned view then
  // depends on the picture, otherwise on `scratch`, and whichever it is must outlive the view.
  if (r.x == 0 && r.w == p.width) return {first, row * r.h};
  scratch.resize(row * r.h);
  for (std::uint32_t y = 0; y < r.h; ++y)
    std::memcpy(scratch.data() + y * row, first + y * stride, row);
  return scratch;
}

// Copies the rectangle `r` of `src` into `dst` (same size, `r` inside both).
void paste(Picture& dst, const Picture& src, Rect r) {
  // One stride and offset serve both pictures, which is why they must have the same size. At width
  // 100, a rectangle at x 10, y 2 starts at byte 2 * 300 + 30 = 630.
  const std::size_t stride = std::size_t{src.width} * 3;
  const std::size_t offset = std::size_t{r.y} * stride + std::size_t{r.x} * 3;
  for (std::uint32_t y = 0; y < r.h; ++y) {
    std::memcpy(dst.rgb.data() + offset + y * stride, src.rgb.data() + offset + y * stride,
                std::size_t{r.w} * 3);
  }
}

const char* digest_key(DigestKind kind) { return kind == DigestKind::blake3 ? "blake3" : "sha256"; }

json size_of(const Picture& p) { return json::array({p.width, p.height}); }

// The "video" object without blocks and digest.
json video_head(std::uint64_t seq, const Picture& p, const char* kind, json base) {
  json video = json::object();
  video["seq"] = seq;
  video["size"] = size_of(p);
  video["kind"] = kind;
  video["base"] = std::move(base);
  return video;
}

json message_with(json video) {
  json message = json::object();
  message["ok"] = true;
  message["video"] = std::move(video);
  return message;
}

Built failed() {
  Built b;
  b.ok = false;
  return b;
}

// The control list after `upserts`, `removals` and `order` by the receiver's rules, or
// nothing when a receiver would refuse the delta.
std::optional<json> apply_delta(const json& previous, const json& upserts,
                                const std::vector<std::string>& removals,
                                const std::optional<std::vector<std::string>>& order) {
  // Removals outnumbering the current controls must repeat or name an unknown id, so they are
  // refused before any table is built.
  if (!previous.is_array() || !upserts.is_array() || upserts.size() > kMaxControls ||
      removals.size() > previous.size()) {
    return std::nullopt;
  }
  // Gives null for a control that is not an object or whose "id" is missing, not a string or
  // empty; the callers below treat that as a refusal.
  auto id_of = [](const json& control) -> const std::string* {
    if (!control.is_object()) return nullptr;
    const auto it = control.find("id");
    if (it == control.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
      return nullptr;
    }
    return &it->get_ref<const std::string&>();
  };
  // Keys and values point into `previous`, `upserts` and `removals` instead of copying them, so
  // those must stay unchanged until the list is assembled.
  std::unordered_map<std::string_view, const json*> by_id;
  std::vector<std::string_view> previous_order;
  by_id.reserve(previous.size() + upserts.size());
  for (const json& control : previous) {
    const std::string* id = id_of(control);
    if (id == nullptr || !by_id.emplace(*id, &control).second) return std::nullopt;
    previous_order.emplace_back(*id);
  }
  // Shared by both loops below, so an id may appear once in the whole delta: removing and
  // upserting the same id is refused, as is naming it twice.
  std::unordered_set<std::string_view> named;
  for (const std::string& id : removals) {
    // Erasing nothing means the id was not in the previous list.
    if (!named.insert(id).second || by_id.erase(id) == 0) return std::nullopt;
  }
  for (const json& control : upserts) {
    const std::string* id = id_of(control);
    if (id == nullptr || !named.insert(*id).second) return std::nullopt;
    // Replaces the entry of a known id or adds a new one.
    by_id[*id] = &control;
  }
  if (by_id.size() > kMaxControls) return std::nullopt;
  std::vector<std::string_view> new_order;
  if (order) {
    new_order.assign(order->begin(), order->end());
  } else {
    // Without an explicit order the old one must still fit exactly. Replacing controls in place
    // passes; adding one fails the size check below. Removing "a" while adding "b" keeps the size
    // but fails when "a" is looked up.
    new_order = std::move(previous_order);
  }
  // Equal sizes, together with erasing each id once it is used, force the order to name every
  // remaining control exactly once.
  if (new_order.size() != by_id.size()) return std::nullopt;
  json list = json::array();
  for (const std::string_view id : new_order) {
    const auto it = by_id.find(id);
    if (it == by_id.end()) return std::nullopt;  // unknown, or named twice
    list.push_back(*it->second);
    by_id.erase(it);
  }
  return list;
}

}  // namespace

FrameEncoder::FrameEncoder() = default;

void FrameEncoder::set_window(std::string title, std::uint64_t xid) {
  title_ = std::move(title);
  xid_ = xid;
}

// Only full frames carry this list. The list that deltas are computed against changes when a frame
// is accepted.
void FrameEncoder::set_controls(nlohmann::json controls) { window_controls_ = std::move(controls); }

// Needs no earlier frame, since the base is null and the result holds the whole picture and window
// list. Accepting it therefore also replaces the control list that later deltas start from. An
// empty picture fails, because no PNG block can be made of it.
Built FrameEncoder::full(const Picture& picture, DigestKind digest) const {
  json block = png_block(picture, Rect{0, 0, picture.width, picture.height});
  if (block.is_null()) return failed();
  json video = video_head(seq_ + 1, picture, "full", nullptr);
  video["blocks"] = json::array();
  video["blocks"].push_back(std::move(block));
  video[digest_key(digest)] = digest_text(picture, digest);
  json message = message_with(std::move(video));
  message["window"] = json{{"rect", json::array({0, 0, picture.width, picture.height})},
                           {"xid", xid_},
                           {"title", title_}};
  message["controls"] = window_controls_;
  Built b;
  b.message = std::move(message);
  b.picture = picture;
  b.seq = seq_ + 1;
  b.controls = window_controls_;
  return b;
}

namespace {

// The blocks of `next` at `rects`, each also pasted into `shown`; null when one cannot be
// made.
json blocks_of(const Picture& next, std::span<const Rect> rects,
               json (*block_of)(const Picture&, Rect), Picture& shown) {
  // An empty `rects` gives an empty array, which callers can tell from the null of a failure.
  // After a failure `shown` may already hold some rectangles, so it must be discarded.
  json blocks = json::array();
  for (const Rect& r : rects) {
    json block = block_of(next, r);
    if (block.is_null()) return nullptr;
    blocks.push_back(std::move(block));
    paste(shown, next, r);
  }
  return blocks;
}

}  // namespace

// Starts from the accepted picture and pastes in just the listed rectangles. The digest covers
// that result and not `next`: if `rects` misses a changed pixel, the message still matches what
// the receiver shows, and the pixel stays old until a later frame covers it.
Built FrameEncoder::patch_png(const Picture& next, std::span<const Rect> rects) const {
  // Pasting uses one row stride for both pictures, so differing sizes cannot be combined.
  if (next.width != picture_.width || next.height != picture_.height) return failed();
  Built b;
  b.picture = picture_;
  json blocks = blocks_of(next, rects, png_block, b.picture);
  if (blocks.is_null()) return failed();
  json video = video_head(seq_ + 1, picture_, "patch", seq_);
  video["blocks"] = std::move(blocks);
  video["sha256"] = digest_text(b.picture, DigestKind::sha256);
  b.message = message_with(std::move(video));
  b.seq = seq_ + 1;
  b.controls = controls_;
  return b;
}

Built FrameEncoder::patch_lz4(const Picture& next, std::span<const Rect> rects,
                              std::optional<CopyRect> copy) const {
  if (next.width != picture_.width || next.height != picture_.height) return failed();
  Built b;
  b.picture = picture_;
  json video = video_head(seq_ + 1, picture_, "patch", seq_);
  // The copy has to come before the blocks, since these then overwrite parts of the moved area. In
  // the other order the copy could move freshly pasted pixels and the digest would describe a
  // different picture.
  if (copy) {
    // A copy a receiver would refuse is still written (tests send it); it moves nothing.
    b.picture.copy_rect(copy->sx, copy->sy, copy->dx, copy->dy, copy->w, copy->h);
    video["copyRect"] = json::array({copy->sx, copy->sy, copy->dx, copy->dy, copy->w, copy->h});
  }
  json blocks = blocks_of(next, rects, lz4_block, b.picture);
  if (blocks.is_null()) return failed();
  video["blocks"] = std::move(blocks);
  video["blake3"] = digest_text(b.picture, DigestKind::blake3);
  b.message = message_with(std::move(video));
  b.seq = seq_ + 1;
  b.controls = controls_;
  return b;
}

// Repeats the accepted picture under a new sequence number, with the digest kind last seen by
// accept().
Built FrameEncoder::same() const {
  json video = video_head(seq_ + 1, picture_, "same", seq_);
  video["blocks"] = json::array();
  video[digest_key(last_digest_)] = digest_text(picture_, last_digest_);
  Built b;
  b.message = message_with(std::move(video));
  b.picture = picture_;
  b.seq = seq_ + 1;
  b.controls = controls_;
  return b;
}

// The delta is always worked out from the accepted list, not from built.controls. A second call on
// the same frame thus replaces the first delta instead of adding to it.
bool FrameEncoder::add_control_delta(Built& built, const nlohmann::json& upserts,
                                     const std::vector<std::string>& removals,
                                     std::optional<std::vector<std::string>> order) const {
  if (!built.ok || !built.message.is_object()) return false;
  json delta = json::object();
  delta["base"] = seq_;
  delta["upserts"] = upserts;
  delta["removals"] = removals;
  if (order) delta["order"] = *order;
  built.message["control_delta"] = std::move(delta);
  // Checked only after the delta is in the message, so a refused delta can still be sent while
  // built.controls keeps its earlier value.
  std::optional<json> list = apply_delta(controls_, upserts, removals, order);
  if (!list) return false;
  built.controls = std::move(*list);
  return true;
}

namespace {

// The digest kind a receiver reads from the message: BLAKE3 when its text is there, else
// SHA-256; `fallback` when neither is.
DigestKind digest_kind_of(const json& message, DigestKind fallback) {
  // Looks at the message itself because a caller may have edited it after it was built. Each step
  // checks the type first, so a broken message yields the fallback.
  if (!message.is_object()) return fallback;
  const auto video = message.find("video");
  if (video == message.end() || !video->is_object()) return fallback;
  const auto b3 = video->find("blake3");
  if (b3 != video->end() && b3->is_string()) return DigestKind::blake3;
  const auto sha = video->find("sha256");
  if (sha != video->end() && sha->is_string()) return DigestKind::sha256;
  return fallback;
}

}  // namespace

// Takes the sequence number as given, without checking that it follows the current one. Frames
// built from the same base share a number, so accept just the one the receiver took.
void FrameEncoder::accept(const Built& built) {
  if (!built.ok) return;
  seq_ = built.seq;
  picture_ = built.picture;
  controls_ = built.controls;
  last_digest_ = digest_kind_of(built.message, last_digest_);
}

void FrameEncoder::accept(Built&& built) {
  if (!built.ok) return;
  seq_ = built.seq;
  picture_ = std::move(built.picture);
  controls_ = std::move(built.controls);
  // The message was not moved from above, so it can still be read here.
  last_digest_ = digest_kind_of(built.message, last_digest_);
}

// Writes each sample as two bytes, low byte first, whatever the byte order of the machine: -2
// becomes 0xFFFE and is stored as FE FF.
std::string FrameEncoder::audio_text(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<std::uint8_t>(v & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(v >> 8);
  }
  return base64::encode(bytes);
}

// Stores each sample as its difference from the one before, the first against 0, then deflates the
// bytes. Samples 100, 98 become 100 and 65534, stored as 64 00 FE FF; adding modulo 65536 gives
// 100 and 98 back, so even the largest jump survives.
std::string FrameEncoder::audio_delta_text(std::span<const std::int16_t> samples) {
  std::vector<std::uint8_t> bytes(samples.size() * 2);
  std::uint16_t previous = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(samples[i]);
    const auto d = static_cast<std::uint16_t>(v - previous);  // wraps modulo 65536
    bytes[2 * i] = static_cast<std::uint8_t>(d & 0xFF);
    bytes[2 * i + 1] = static_cast<std::uint8_t>(d >> 8);
    previous = v;
  }
  return base64::encode(zlib_stream::deflate(bytes));
}

// The block carries only its position, as a PNG file states its own width and height.
nlohmann::json FrameEncoder::png_block(const Picture& picture, Rect r) {
  if (r.w == 0 || r.h == 0 || !inside(picture, r)) return nullptr;
  std::vector<std::uint8_t> scratch;
  std::vector<std::uint8_t> file;
  if (!png::encode(rect_bytes(picture, r, scratch), r.w, r.h, png::Channels::rgb, file)) {
    return nullptr;
  }
  json block = json::array({r.x, r.y});
  block.push_back(base64::encode(file));
  return block;
}

// Width and height go into the block because raw LZ4 data does not record them. An empty rectangle
// is not refused up front: it reaches the compressor as an empty view, and null follows only if no
// bytes come back.
nlohmann::json FrameEncoder::lz4_block(const Picture& picture, Rect r) {
  if (!inside(picture, r)) return nullptr;
  std::vector<std::uint8_t> scratch;
  const std::vector<std::uint8_t> compressed = lz4::compress(rect_bytes(picture, r, scratch));
  if (compressed.empty()) return nullptr;
  json block = json::array({r.x, r.y, r.w, r.h});
  block.push_back(base64::encode(compressed));
  return block;
}

// Covers the pixel bytes alone, so a 2 x 3 and a 3 x 2 picture with equal bytes have the same
// digest.
std::string FrameEncoder::digest_text(const Picture& picture, DigestKind digest) {
  return digest::to_hex(digest == DigestKind::blake3 ? digest::blake3(picture.rgb)
                                                     : digest::sha256(picture.rgb));
}

// Changes the first character to a different hex digit, keeping the text's length and alphabet
// valid so that only the comparison fails. Both digest kinds are spoiled if both are present.
void FrameEncoder::corrupt_digest(nlohmann::json& message) {
  nlohmann::json& video = message["video"];
  for (const char* key : {"blake3", "sha256"}) {
    if (video.contains(key) && video[key].is_string()) {
      std::string d = video[key].get<std::string>();
      d[0] = d[0] == '0' ? '1' : '0';
      video[key] = d;
    }
  }
}

}  // namespace standin
