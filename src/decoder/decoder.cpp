/*
 * Turns frame messages into a verified RGB picture and its output copy with four bytes per pixel.
 * decode_frame() checks the message first, then builds the new picture in a separate buffer, has
 * paint() fill it and compares its digest; only after a match do commit_picture() and the fields
 * take over the result. A frame that fails thus leaves the picture, sequence number, window and
 * controls of the last good one in place. damage_ links the steps: paint() records the changed
 * rectangles, which blake3_of() hashes and commit_picture() copies.
 */
#include "decoder/decoder.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "decoder/controls.h"
#include "decoder/pixel_expand.h"
#include "decoder/side_data.h"
#include "digest/digest.h"
#include "digest/worker_pool.h"

namespace decoder {

namespace {

// Damage rectangles from this many pixels on are expanded on the worker pool, in bands.
constexpr std::uint64_t kPoolPixels = std::uint64_t{1} << 20;
constexpr std::uint64_t kBandRows = 32;

// One shared null value stands for a missing window or list, so window_ and controls_ are never
// null pointers and can be dereferenced without a test.
const SharedJson& null_json() {
  static const SharedJson value = std::make_shared<const nlohmann::json>(nullptr);
  return value;
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// Only a value stored as unsigned counts. -1 and 5.0 give nothing, and so does a json made from a
// signed C++ int, even a positive one.
std::optional<std::uint64_t> unsigned_of(const nlohmann::json* v) {
  if (!v || !v->is_number_unsigned()) return std::nullopt;
  return v->get<std::uint64_t>();
}

// The window object must describe a window of the frame's size.
Error check_window(const nlohmann::json& window, std::uint64_t width, std::uint64_t height) {
  const nlohmann::json* rect = member(window, "rect");
  if (!rect || !rect->is_array() || rect->size() != 4) return Error::invalid_window;
  // rect holds the width and height at index 2 and 3. A value that is no unsigned number is
  // invalid_dimension, a number that differs from the frame's size is invalid_window.
  const auto w = unsigned_of(&(*rect)[2]);
  if (!w) return Error::invalid_dimension;
  if (*w != width) return Error::invalid_window;
  const auto h = unsigned_of(&(*rect)[3]);
  if (!h) return Error::invalid_dimension;
  if (*h != height) return Error::invalid_window;
  const nlohmann::json* title = member(window, "title");
  if (!unsigned_of(member(window, "xid")) || !title || !title->is_string()) {
    return Error::invalid_window;
  }
  return Error::none;
}

}  // namespace

Decoder::Decoder() : window_(null_json()), controls_(null_json()) {}

// With seq_ at 0, decode_frame() accepts only a full frame next, with any sequence number from 1
// to just below the limit.
void Decoder::reset() {
  tree_.clear();
  damage_.clear();
  give_back(std::move(canvas_));
  give_back(std::move(spare_));
  // give_back() leaves its argument alone when the store is full, so the old bytes have to be
  // cleared here.
  canvas_.clear();
  spare_.clear();
  // The picture's memory is kept unless a frame still holds the picture.
  if (std::vector<std::uint8_t> held = pixels_.take(); !held.empty())
    free_pixels_ = std::move(held);
  digest_.clear();
  input_lane_.reset();
  window_ = null_json();
  controls_ = null_json();
  seq_ = width_ = height_ = 0;
}

// The sequence number and picture stay as they are; a later patch or same frame without its own
// lists takes these, and a control delta is applied to them.
void Decoder::set_snapshot(nlohmann::json window, nlohmann::json controls) {
  window_ = std::make_shared<const nlohmann::json>(std::move(window));
  controls_ = std::make_shared<const nlohmann::json>(std::move(controls));
}

std::optional<std::string> Decoder::take_input_lane() {
  return std::exchange(input_lane_, std::nullopt);
}

Error Decoder::decode_frame(std::string_view message, bool keep_pixels, Frame& frame, bool padded) {
  if (message.size() > kMaxMessageBytes) return Error::input_too_large;
  json::Element root_element;
  if (!reader_.read(message, root_element, padded)) return Error::invalid_json;
  const json::Node root(root_element);
  if (!root["ok"].is_true()) return Error::remote_error;

  const json::Node video = root["video"];
  const auto seq = video["seq"].as_unsigned();
  if (!seq) return Error::invalid_sequence;
  // 0 is refused even at the start, which leaves seq_ == 0 free to mean that there is no picture
  // yet. Full frames may skip numbers: after 7, a full 12 is accepted, while a patch must be 8.
  if (*seq >= kSequenceLimit || *seq <= seq_) return Error::stale_sequence;

  const auto size = video["size"].as_array();
  if (!size || size->size() != 2) return Error::invalid_size;
  std::optional<std::uint64_t> dims[2];
  std::size_t i = 0;
  for (auto e : *size) {
    if (i < 2) dims[i++] = json::Node(e).as_unsigned();
  }
  if (!dims[0] || !dims[1]) return Error::invalid_dimension;
  const std::uint64_t width = *dims[0], height = *dims[1];
  if (width < 1 || width > kMaxWidth || height < 1 || height > kMaxHeight) {
    return Error::unsupported_window_size;
  }

  const auto kind = video["kind"].as_text();
  if (!kind) return Error::invalid_kind;
  const bool has_copy = video["copyRect"].present();
  // paint() looks at copyRect only on the BLAKE3 path, so a copy in any other frame must be
  // refused here rather than silently ignored.
  if (has_copy && (*kind != "patch" || !video["blake3"].is_text())) return Error::invalid_copy;
  const auto blocks = video["blocks"].as_array();
  if (!blocks) return Error::invalid_blocks;
  const std::size_t block_count = blocks->size();

  const bool full = *kind == "full";
  if (full) {
    const json::Node base = video["base"];
    if (!base.present() || !base.element().is_null() || block_count != 1) {
      return Error::invalid_kind;
    }
  } else if (*kind == "same" || *kind == "patch") {
    const auto base = video["base"].as_unsigned();
    if (seq_ == 0 || !base || *base != seq_ || *seq != seq_ + 1 || width != width_ ||
        height != height_) {
      return Error::resync_required;
    }
    if (*kind == "same" ? block_count != 0
                        : (block_count > kMaxPatchBlocks || (block_count == 0 && !has_copy))) {
      return Error::invalid_blocks;
    }
  } else {
    return Error::invalid_kind;
  }

  // Window and control list of the new frame: given whole, as a delta, or reused.
  const json::Node window_node = root["window"];
  const json::Node controls_node = root["controls"];
  const json::Node delta_node = root["control_delta"];
  // Copies of the pointers only: the stored values are replaced at the commit, and earlier frames
  // keep the values they share.
  SharedJson window = window_;
  SharedJson controls = controls_;
  if (window_node.present()) {
    const auto list = controls_node.as_array();
    if (!controls_node.present() || delta_node.present() || !list || list->size() > kMaxControls) {
      return Error::missing_metadata;
    }
    window = std::make_shared<const nlohmann::json>(json::to_value(window_node.element()));
    controls = std::make_shared<const nlohmann::json>(json::to_value(controls_node.element()));
  } else if (controls_node.present()) {
    return Error::missing_metadata;
  } else if (delta_node.present()) {
    if (full) return Error::missing_metadata;
    nlohmann::json applied;
    if (const Error e = apply_controls(*controls_, delta_node, seq_, applied); e != Error::none) {
      return e;
    }
    controls = std::make_shared<const nlohmann::json>(std::move(applied));
  } else if (full) {
    return Error::missing_metadata;
  }
  if (const Error e = check_window(*window, width, height); e != Error::none) return e;

  Algorithm algorithm;
  std::string_view expected;
  if (const auto b3 = video["blake3"].as_text()) {
    algorithm = Algorithm::blake3;
    expected = *b3;
  } else if (const auto sha = video["sha256"].as_text()) {
    algorithm = Algorithm::sha256;
    expected = *sha;
  } else {
    return Error::missing_digest;
  }

  if (*kind == "same") {
    if (expected != digest_) return Error::corrupt_frame;
  } else {
    std::vector<std::uint8_t> next;
    if (full) {
      next = take_buffer(width * height * 3);  // the PNG covers all of it
    } else if (algorithm == Algorithm::blake3 && !spare_.empty() &&
               spare_.size() == canvas_.size()) {
      next = std::move(spare_);  // equal to canvas_: saves a copy of the whole picture
      spare_.clear();
    } else {
      next = take_buffer(canvas_.size());
      std::memcpy(next.data(), canvas_.data(), canvas_.size());
    }
    damage_.clear();
    if (const Error e = paint(*kind, algorithm, video, width, height, next); e != Error::none) {
      // If spare_ was used, it is empty from now on, so the next patch copies canvas_ instead;
      // canvas_ itself still holds the last good picture.
      give_back(std::move(next));
      return e;
    }
    const digest::Digest d =
        algorithm == Algorithm::blake3 ? blake3_of(next, full, width) : digest::sha256(next);
    std::string computed = digest::to_hex(d);
    if (computed != expected) {
      give_back(std::move(next));
      return Error::corrupt_frame;
    }
    frame.pixels = {};  // replaced below: a picture the caller's frame held needs no copy
    commit_picture(full, algorithm, width, height, std::move(next));
    digest_ = std::move(computed);
    if (algorithm == Algorithm::blake3) {
      tree_.commit();
    } else {
      tree_.clear();
    }
  }

  // Commit of the frame.
  frame = Frame{};
  read_side_data(root, keep_pixels, frame, input_lane_);
  seq_ = *seq;
  width_ = width;
  height_ = height;
  window_ = std::move(window);
  controls_ = std::move(controls);

  frame.kind = std::string(*kind);
  frame.seq = seq_;
  frame.width = static_cast<std::uint32_t>(width);
  frame.height = static_cast<std::uint32_t>(height);
  // Needs no null test: check_window() has made sure that the window has a text title.
  frame.title = member(*window_, "title")->get<std::string>();
  frame.window = window_;
  frame.controls = controls_;
  if (keep_pixels) frame.pixels = pixels_;
  return Error::none;
}

Error Decoder::paint(std::string_view kind, Algorithm algorithm, json::Node video,
                     std::uint64_t width, std::uint64_t height, std::vector<std::uint8_t>& next) {
  const simdjson::dom::array blocks = *video["blocks"].as_array();
  if (kind == "full" || algorithm == Algorithm::sha256) {
    return paint_png_blocks(width, height, kind == "full", blocks, next, damage_, scratch_);
  }
  const json::Node copy = video["copyRect"];
  DamageRect moved;
  if (copy.present()) {
    // The source is canvas_, the old picture, so overlapping source and target areas do no harm.
    // The copy comes first, and blocks are then painted over it.
    if (const Error e = copy_rect(canvas_, next, width, height, copy, moved); e != Error::none) {
      return e;
    }
  }
  if (const Error e = paint_lz4_blocks(next, width, height, blocks, damage_, scratch_);
      e != Error::none) {
    return e;
  }
  // The moved area differs from the old picture too. Left out of damage_, it would be missing from
  // the hash, the output copy and spare_.
  if (copy.present()) damage_.push_back(moved);
  return Error::none;
}

digest::Digest Decoder::blake3_of(const std::vector<std::uint8_t>& next, bool full,
                                  std::uint64_t width) {
  if (full) return tree_.all(next);
  std::vector<digest::Blake3Tree::Range> changed;
  changed.reserve(damage_.size());
  for (const DamageRect& r : damage_) {
    // For a picture 10 wide, a rectangle at x 2, y 1 with size 3x2 begins at byte (10 + 2) * 3 =
    // 36 and its first row ends at 45; it has 2 rows, which start 30 bytes apart.
    const auto begin = static_cast<std::size_t>((r.y * width + r.x) * 3);
    changed.push_back({begin, begin + static_cast<std::size_t>(r.width * 3),
                       static_cast<std::size_t>(r.height), static_cast<std::size_t>(width * 3)});
  }
  return tree_.changed(next, changed);
}

void Decoder::commit_picture(bool full, Algorithm algorithm, std::uint64_t width,
                             std::uint64_t height, std::vector<std::uint8_t>&& next) {
  // After a reset the output's old memory comes back: every fourth byte is still 255.
  if (pixels_.empty()) pixels_ = Pixels(std::move(free_pixels_));
  // A patch needs the old output bytes, since only damaged rectangles are rewritten below; a full
  // frame does not.
  std::vector<std::uint8_t>& pixels = pixels_.writable(!full);  // a held picture stays as it was
  pixels.resize(width * height * 4, 255);
  // The damage covers what differs between spare_ and next: all of it for a full frame,
  // whose rows are copied while the expansion has them at hand.
  const bool copy_rows = algorithm == Algorithm::blake3;
  if (algorithm == Algorithm::blake3) {
    if (!full) {
      give_back(std::move(spare_));
      // The old canvas lacks just this frame's changes; the loop below copies the damaged rows
      // into it, after which spare_ equals the new canvas_ and the next patch can start from it.
      spare_ = std::move(canvas_);
    } else if (spare_.size() != next.size()) {
      give_back(std::move(spare_));
      spare_ = take_buffer(next.size());
    }
  } else {
    give_back(std::move(spare_));
    spare_.clear();
  }
  for (const DamageRect& r : damage_) {
    auto rows = [&](std::uint64_t first, std::uint64_t end) {
      for (std::uint64_t row = first; row < end; ++row) {
        const std::size_t rgb = (row * width + r.x) * 3;
        if (copy_rows) std::memcpy(spare_.data() + rgb, next.data() + rgb, r.width * 3);
        expand_pixels(next.data() + rgb, pixels.data() + (row * width + r.x) * 4, r.width);
      }
    };
    // 1280x720 has 921600 pixels and stays on this thread; 1920x1080 has 2073600, above the limit
    // of 1048576, and goes to the pool.
    if (r.width * r.height < kPoolPixels) {
      rows(r.y, r.y + r.height);
      continue;
    }
    // A large rectangle (a full frame) is written in bands of rows on the hashing pool:
    // one thread cannot fill the memory bandwidth that two output copies need.
    const std::uint64_t bands = (r.height + kBandRows - 1) / kBandRows;
    // With the count rounded up, 1080 rows make 34 bands; the last starts at row 1056 and min()
    // cuts it to 24 rows. Bands never share a row, so the jobs write to separate memory.
    auto band = [&](std::size_t i) {
      const std::uint64_t first = r.y + i * kBandRows;
      rows(first, std::min(first + kBandRows, r.y + r.height));
    };
    digest::detail::run_jobs(bands, band);
  }
  give_back(std::move(canvas_));  // empty already when it became spare_
  canvas_ = std::move(next);
}

// The contents are unspecified, so the caller must write every byte. A buffer of exactly the right
// size is preferred, else the first one is taken.
std::vector<std::uint8_t> Decoder::take_buffer(std::size_t size) {
  std::vector<std::uint8_t> buffer;
  if (!free_.empty()) {
    auto best = free_.begin();
    for (auto it = free_.begin(); it != free_.end(); ++it) {
      if (it->size() == size) best = it;
    }
    buffer = std::move(*best);
    free_.erase(best);
    if (buffer.capacity() < size) buffer.clear();  // its stale bytes are not worth moving
  }
  buffer.resize(size);
  return buffer;
}

void Decoder::give_back(std::vector<std::uint8_t>&& buffer) {
  // Two spares are all a frame ever needs (its new canvas, and spare_ after a full frame).
  if (buffer.capacity() == 0 || free_.size() == 2) return;
  free_.push_back(std::move(buffer));
}

}  // namespace decoder
