#include "host/request_entry.h"

#include <openssl/crypto.h>

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace host {

namespace {

// Blocks of one kind handed out and not yet taken back, with their sizes.
class Outstanding {
 public:
  void add(void* p, std::size_t size) {
    std::lock_guard lock(mutex_);
    sizes_[p] = size;
  }
  // The size of `p` when it was handed out (and is now taken back), else nothing.
  bool take(void* p, std::size_t& size) {
    std::lock_guard lock(mutex_);
    const auto found = sizes_.find(p);
    if (found == sizes_.end()) return false;
    size = found->second;
    sizes_.erase(found);
    return true;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<void*, std::size_t> sizes_;
};

// Wipes and frees one block taken back from Outstanding.
void release(void* p, std::size_t size) {
  OPENSSL_cleanse(p, size);
  std::free(p);
}

// Input buffers and replies apart: a reply handed to mode 1 is not a request.
Outstanding& inputs() {
  static Outstanding outstanding;
  return outstanding;
}
Outstanding& replies() {
  static Outstanding outstanding;
  return outstanding;
}

std::uint8_t* handOut(Outstanding& kind, std::size_t size) {
  void* p = std::malloc(size);
  if (p == nullptr) return nullptr;
  kind.add(p, size);
  return static_cast<std::uint8_t*>(p);
}

std::uint8_t* replyText(const std::string& text) {
  std::uint8_t* copy = handOut(replies(), text.size() + 1);
  if (copy != nullptr) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

std::uint8_t* runRequestEntry(std::int32_t mode, std::uint8_t* buffer, std::size_t length,
                              const RequestHandler& handler) noexcept {
  switch (mode) {
    case 0:
      if (buffer != nullptr || length == 0 || length > kMaxRequestBytes) return nullptr;
      return handOut(inputs(), length);
    case 1: {
      std::size_t size = 0;
      if (buffer == nullptr || !inputs().take(buffer, size)) {
        return replyText(R"({"error":"invalid_request","ok":false})");
      }
      std::uint8_t* reply = nullptr;
      try {
        const std::string_view request(reinterpret_cast<const char*>(buffer),
                                       length == size ? size : 0);
        reply = length == size ? replyText(handler(request))
                               : replyText(R"({"error":"invalid_request","ok":false})");
      } catch (...) {
        reply = nullptr;  // out of memory: no reply
      }
      release(buffer, size);
      return reply;
    }
    case 2: {
      std::size_t size = 0;
      if (buffer != nullptr && replies().take(buffer, size)) release(buffer, size);
      return nullptr;
    }
    default:
      return nullptr;
  }
}

}  // namespace host
