// The file service's request entry in liborvix_windows.so (file_service.h): mode 0 an
// input buffer, mode 1 a request (the buffer is the library's from then on), mode 2 frees
// a reply (request_entry.h).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "host/addresses.h"
#include "host/entry_reply.h"
#include "host/file_service.h"
#include "host/request_entry.h"

namespace {

host::FileService& service() {
  static host::FileService instance({.addresses =
                                         [] {
                                           std::vector<std::string> ips;
                                           for (auto& a : host::localAddresses()) {
                                             ips.push_back(std::move(a.text));
                                           }
                                           return ips;
                                         },
                                     .dialer = host::tlsFileDialer(),
                                     .send = {},
                                     .receive = {}});
  return instance;
}

}  // namespace

ORVIX_HOST_API std::uint8_t* vl_file(std::int32_t mode, std::uint8_t* buffer,
                                     std::size_t length) noexcept {
  return host::runRequestEntry(mode, buffer, length,
                               [](std::string_view request) { return service().answer(request); });
}
