/*
 * Validates a cursor sent as JSON and passes its pixels to two functions looked up by name in the
 * running executable. RemoteCursorCache::update() either yields a fully checked, immutable cursor
 * or none, so CursorSession only has to test for null. A session copies the pixels into the
 * program's buffer before it calls apply, because apply receives just the sizes and the hot spot.
 */
#include "app/viewer/remote_cursor.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

#include "base64/base64.h"

namespace viewer {
namespace {

std::optional<std::int64_t> integer(const nlohmann::json& v) {
  if (v.is_number_unsigned()) {
    const auto n = v.get<std::uint64_t>();
    // Clamped rather than wrapped to a negative number, so a huge value still fails the caller's
    // upper bound.
    return n > static_cast<std::uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<std::int64_t>(n);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return std::nullopt;
}

RemoteCursorPtr parse(const nlohmann::json& value) {
  if (!value.is_array() || value.size() != 5) return nullptr;
  const std::optional<std::int64_t> w = integer(value[0]);
  const std::optional<std::int64_t> h = integer(value[1]);
  const std::optional<std::int64_t> hx = integer(value[2]);
  const std::optional<std::int64_t> hy = integer(value[3]);
  if (!w || !h || !hx || !hy || !value[4].is_string()) return nullptr;
  if (*w < 1 || *h < 1 || *w > RemoteCursor::kMaxSide || *h > RemoteCursor::kMaxSide)
    return nullptr;
  // The hot spot must be a pixel of the cursor: for a width of 32, hx runs from 0 to 31.
  if (*hx < 0 || *hx >= *w || *hy < 0 || *hy >= *h) return nullptr;
  const std::string& text = value[4].get_ref<const std::string&>();
  // Checked before decoding to bound the work: the largest cursor, 96 × 96 × 4 = 36864 bytes,
  // takes 36864 / 3 * 4 = 49152 characters.
  if (text.size() > RemoteCursorCache::kMaxBase64) return nullptr;
  std::vector<std::uint8_t> rgba;
  if (!base64::decode(text, rgba)) return nullptr;
  if (rgba.size() != static_cast<std::size_t>(*w * *h * 4)) return nullptr;
  return std::make_shared<const RemoteCursor>(static_cast<int>(*w), static_cast<int>(*h),
                                              static_cast<int>(*hx), static_cast<int>(*hy),
                                              std::move(rgba));
}

template <typename Fn>
Fn lookup(void* self, const char* name) {
  // A null handle must not reach dlsym, where glibc takes it as a request to search the default
  // scope.
  void* address = self == nullptr ? nullptr : dlsym(self, name);
  Fn fn = nullptr;
  static_assert(sizeof(fn) == sizeof(address));
  std::memcpy(&fn, &address, sizeof(fn));  // object pointer to function pointer (POSIX)
  return fn;
}

}  // namespace

RemoteCursor::RemoteCursor(int width, int height, int hotX, int hotY,
                           std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), hotX_(hotX), hotY_(hotY), rgba_(std::move(rgba)) {}

RemoteCursorPtr RemoteCursorCache::update(const nlohmann::json& value) {
  if (value.is_null()) return cursor_;
  cursor_ = parse(value);
  return cursor_;
}

const CursorExports& CursorExports::process() {
  // A function that is not found stays null, which makes available() false for the rest of the
  // process, as the lookup is not repeated.
  static const CursorExports exports = [] {
    CursorExports e;
    // The running executable itself; kept open for the life of the process.
    void* self = dlopen(nullptr, RTLD_NOW);
    e.apply = lookup<Apply>(self, "orvix_cursor_apply");
    e.buffer = lookup<Buffer>(self, "orvix_cursor_buffer");
    return e;
  }();
  return exports;
}

CursorSession::CursorSession(RemoteCursorPtr cursor, const CursorExports& exports)
    : cursor_(std::move(cursor)), exports_(&exports) {}

void CursorSession::activate() {
  if (!exports_->available() || !cursor_) return;
  std::uint8_t* target = exports_->buffer();
  if (target == nullptr) return;
  const std::vector<std::uint8_t>& rgba = cursor_->rgba();
  // The constructor does not check the vector's size, so the copy is capped at what the buffer is
  // sure to hold.
  std::memcpy(target, rgba.data(), std::min(rgba.size(), RemoteCursor::kMaxBytes));
  exports_->apply(cursor_->width(), cursor_->height(), cursor_->hotX(), cursor_->hotY());
}

void CursorSession::dispose() {
  if (exports_->available()) exports_->apply(0, 0, 0, 0);
}

}  // namespace viewer
