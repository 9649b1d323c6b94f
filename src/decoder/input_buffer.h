// The library's input buffer: resized in place while the capacity allows, new bytes zero,
// and always followed by the JSON reader's padding so a reply is parsed where it lies.
// Grown storage comes from calloc, whose fresh pages the system hands over already zero:
// a large reply is not zero-filled by a pass of its own before the caller overwrites it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "json/reader.h"

namespace decoder {

class InputBuffer {
 public:
  // Resizes to exactly `len` bytes: bytes added at the end are 0, bytes already there keep
  // their values. Returns the address.
  std::uint8_t* resize(std::size_t len) {
    if (len > capacity_) {
      const std::size_t capacity = len + len / 4;
      Storage grown(static_cast<std::uint8_t*>(std::calloc(capacity + json::kPadding, 1)));
      if (!grown) throw std::bad_alloc();  // memory exhaustion ends the process
      if (size_ > 0) std::memcpy(grown.get(), data_.get(), size_);
      data_ = std::move(grown);
      capacity_ = capacity;
    } else if (len > size_) {
      std::memset(data_.get() + size_, 0, len - size_);
    }
    size_ = len;
    return data_.get();
  }

  // Empty, keeping the storage for the next reply.
  void clear() { size_ = 0; }

  const std::uint8_t* data() const { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  struct Free {
    void operator()(std::uint8_t* p) const { std::free(p); }
  };
  using Storage = std::unique_ptr<std::uint8_t[], Free>;

  Storage data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace decoder
