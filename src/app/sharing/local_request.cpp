#include "app/sharing/local_request.h"

#include <openssl/crypto.h>

#include <cstring>
#include <memory>
#include <new>

namespace sharing {

namespace {

using Json = nlohmann::ordered_json;
using Serializer = nlohmann::detail::serializer<Json>;

// Encoder output that only counts bytes, or writes them into a fixed buffer (never more
// than its size), so the encoded request exists nowhere but in the host's input buffer.
class FixedOutput final : public nlohmann::detail::output_adapter_protocol<char> {
 public:
  explicit FixedOutput(char* target = nullptr, std::size_t size = 0)
      : target_(target), size_(size) {}
  void write_character(char c) override { write_characters(&c, 1); }
  void write_characters(const char* s, std::size_t length) override {
    if (target_ != nullptr && length <= size_ - std::min(used_, size_)) {
      std::memcpy(target_ + used_, s, length);
    }
    used_ += length;
  }
  std::size_t used() const { return used_; }

 private:
  char* target_;
  std::size_t size_;
  std::size_t used_ = 0;
};

// Writes {"op":op,...members of args} into `output`, reading the members where they stand
// (a copy would leave a password behind); the encoder's own buffers are wiped afterwards.
// False when a text of args is not UTF-8.
bool encode(std::string_view op, const Json& args, const std::shared_ptr<FixedOutput>& output) {
  alignas(Serializer) unsigned char storage[sizeof(Serializer)];
  auto* serializer =
      new (storage) Serializer(output, ' ', nlohmann::detail::error_handler_t::strict);
  bool encoded = true;
  try {
    output->write_characters("{\"op\":", 6);
    serializer->dump(Json(std::string(op)), false, false, 0);
    if (args.is_object()) {
      for (auto it = args.begin(); it != args.end(); ++it) {
        output->write_character(',');
        serializer->dump(Json(it.key()), false, false, 0);
        output->write_character(':');
        serializer->dump(it.value(), false, false, 0);
      }
    }
    output->write_character('}');
  } catch (const nlohmann::json::exception&) {
    encoded = false;
  }
  serializer->~Serializer();
  OPENSSL_cleanse(storage, sizeof storage);
  return encoded;
}

}  // namespace

HostResult<nlohmann::json> nativeRequest(HostEntries& entries, RequestEntry entry,
                                         std::string_view op, const Json& args) {
  if (auto ready = need(entries, entryName(entry)); !ready) return ready.error();
  std::size_t length = 0;
  {
    auto counter = std::make_shared<FixedOutput>();
    if (!encode(op, args, counter)) return HostFailure::format("not_utf8");
    length = counter->used();
  }
  std::uint8_t* buffer = entries.request(entry, 0, nullptr, length);
  if (buffer == nullptr) return HostFailure::host(HostCode::invalid);
  encode(op, args, std::make_shared<FixedOutput>(reinterpret_cast<char*>(buffer), length));

  auto* reply = entries.request(entry, 1, buffer, length);  // the buffer is the library's now
  if (reply == nullptr) return HostFailure::host(HostCode::transfer);
  auto object = parseReplyObject(reinterpret_cast<const char*>(reply));
  entries.request(entry, 2, reply, 0);
  return object;
}

}  // namespace sharing
