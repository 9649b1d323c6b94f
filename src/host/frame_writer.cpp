/*
 * Turns successive pictures into JSON frames: full, a patch on the frame before, or same. write()
 * checks the picture and picks the kind, and each frame is then built in one text as head, blocks
 * with a digest, and tail. The canvas, its size, its version, seq_ and the digest tree carry over
 * between calls and must advance together, because the next patch is worked out against them.
 */
#include "host/frame_writer.h"

#include <charconv>
#include <cstring>

#include "base64/base64.h"
#include "json/writer.h"
#include "lz4/lz4_block.h"

namespace host {

namespace {

void number(std::string& out, std::uint64_t value) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

}  // namespace

FrameWriter::FrameWriter() : png_(/*keep=*/false) {}

std::optional<FrameKind> FrameWriter::write(const RgbPicture& picture,
                                            std::optional<std::uint64_t> base,
                                            const FrameSide& side, std::string& out, bool full) {
  out.clear();
  if (picture.width == 0 || picture.height == 0 || picture.width > kMaxFrameWidth ||
      picture.height > kMaxFrameHeight ||
      picture.rgb.size() != std::size_t{picture.width} * picture.height * 3) {
    // Nothing but out has been touched yet, so a refused picture leaves the canvas and seq_ fit
    // for the next patch.
    return std::nullopt;
  }
  damage_.clear();
  const bool patchable =
      !full && seq_ != 0 && base == seq_ && picture.width == width_ && picture.height == height_;
  // What the source says changed holds only against the picture the canvas was made of.
  const bool told =
      picture.changedTiles != nullptr && canvasVersion_ != 0 && picture.since == canvasVersion_;
  // Replaced only after told has used the old value. With the canvas at version 4 and a picture of
  // version 6 that counts its changes since 5, the tiles would miss what changed from 4 to 5, so
  // told is false and no tiles are passed on.
  canvasVersion_ = picture.version;
  if (!patchable) {
    writeFull(picture, out);
    tail(out, side);
    return FrameKind::full;
  }
  damage_ = changedRects(canvas_, picture.rgb, width_, height_, kMaxPatchRects,
                         told ? std::span<const std::uint8_t>(*picture.changedTiles)
                              : std::span<const std::uint8_t>{});
  if (damage_.empty()) {
    head(out, "same", seq_);
    ++seq_;
    out += "\"blocks\":[],\"blake3\":\"";
    // Unchanged picture: the kept digest is the committed one.
    out += digest::to_hex(tree_.changed(canvas_, {}));
    tree_.commit();
    out += '"';
    tail(out, side);
    return FrameKind::same;
  }
  writePatch(picture, out);
  tail(out, side);
  return FrameKind::patch;
}

void FrameWriter::head(std::string& out, std::string_view kind,
                       std::optional<std::uint64_t> base) const {
  out += "{\"ok\":true,\"video\":{\"seq\":";
  // The frame is numbered one past seq_, so callers raise seq_ only after head(): with seq_ at 7,
  // a patch says seq 8 and base 7.
  number(out, seq_ + 1);
  out += ",\"size\":[";
  number(out, width_);
  out += ',';
  number(out, height_);
  out += "],\"kind\":\"";
  out += kind;
  out += "\",\"base\":";
  if (base) {
    number(out, *base);
  } else {
    out += "null";
  }
  out += ',';
}

void FrameWriter::tail(std::string& out, const FrameSide& side) const {
  out += "},\"window\":{\"rect\":[";
  out += std::to_string(side.x);
  out += ',';
  out += std::to_string(side.y);
  out += ',';
  number(out, width_);
  out += ',';
  number(out, height_);
  out += "],\"xid\":";
  number(out, side.xid);
  out += ",\"title\":";
  json::write_text(side.title, out);
  out += "},\"controls\":";
  // Unlike the title, controls and extra go in as they stand. They must already be JSON: controls
  // a value, extra whole members without a leading comma.
  out += side.controls;
  if (!side.extra.empty()) {
    out += ',';
    out += side.extra;
  }
  out += '}';
}

void FrameWriter::writeFull(const RgbPicture& picture, std::string& out) {
  canvas_.assign(picture.rgb.begin(), picture.rgb.end());
  // Set before head(), which prints these members and not the picture's own size.
  width_ = picture.width;
  height_ = picture.height;
  head(out, "full", std::nullopt);
  ++seq_;
  png_.encode(canvas_, width_, height_, png::Channels::rgb, scratch_);
  // Base64 makes 4 characters of 3 bytes: 3000 bytes of PNG need 4000, and the 256 leave room for
  // padding, the digest and some of the tail.
  out.reserve(out.size() + scratch_.size() / 3 * 4 + 256);
  out += "\"blocks\":[[0,0,\"";
  base64::encode(scratch_, out);
  out += "\"]],\"blake3\":\"";
  out += digest::to_hex(tree_.all(canvas_));
  tree_.commit();
  out += '"';
}

void FrameWriter::writePatch(const RgbPicture& picture, std::string& out) {
  head(out, "patch", seq_);
  ++seq_;
  const std::size_t stride = std::size_t{width_} * 3;
  std::vector<digest::Blake3Tree::Range> ranges;
  out += "\"blocks\":[";
  for (std::size_t i = 0; i < damage_.size(); ++i) {
    const TileRect& r = damage_[i];
    const std::size_t rowBytes = std::size_t{r.width} * 3;
    // In a picture 100 wide the stride is 300, so a rect at x 10, y 2 starts at byte 2 * 300 + 30
    // = 630.
    const std::size_t first = std::size_t{r.y} * stride + std::size_t{r.x} * 3;
    std::span<const std::uint8_t> rows;
    if (r.width == width_) {
      // Whole rows lie side by side in the picture already.
      rows = picture.rgb.subspan(first, rowBytes * r.height);
      std::memcpy(canvas_.data() + first, rows.data(), rows.size());
    } else {
      // The buffer only grows and may hold more than this rect from earlier use, which is why rows
      // is cut to the exact length below.
      if (scratch_.size() < rowBytes * r.height) scratch_.resize(rowBytes * r.height);
      for (std::uint32_t row = 0; row < r.height; ++row) {
        const std::size_t at = first + row * stride;
        std::memcpy(scratch_.data() + row * rowBytes, picture.rgb.data() + at, rowBytes);
        // The canvas takes the same bytes as the block, or the next comparison would start from an
        // outdated picture.
        std::memcpy(canvas_.data() + at, picture.rgb.data() + at, rowBytes);
      }
      rows = std::span<const std::uint8_t>(scratch_).first(rowBytes * r.height);
    }
    // Start and end of the first row, the number of rows, and the step between them. The rect
    // above, if 20 wide, gives 630 to 690, repeated every 300 bytes.
    ranges.push_back({first, first + rowBytes, r.height, stride});
    const std::span<const std::uint8_t> block = lz4::compress_into(rows, block_);
    if (i > 0) out += ',';
    out += '[';
    number(out, r.x);
    out += ',';
    number(out, r.y);
    out += ',';
    number(out, r.width);
    out += ',';
    number(out, r.height);
    out += ",\"";
    base64::encode(block, out);
    out += "\"]";
  }
  out += "],\"blake3\":\"";
  // Must follow the loop, since it reads the canvas and needs every changed rect copied there.
  out += digest::to_hex(tree_.changed(canvas_, ranges));
  tree_.commit();
  out += '"';
}

}  // namespace host
