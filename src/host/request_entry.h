// The calling convention of the host library's request entries (vl_settings, vl_file):
//   mode 0, length L: hands out an input buffer of L bytes (null when L is 0 or too large);
//   mode 1, that buffer and L: runs the request held in it and returns its reply, a
//     NUL-terminated JSON text. From this call on the buffer is the library's: it is wiped
//     (a request may hold a password) and freed here, whatever the request did;
//   mode 2, a reply: frees it. Returns null.
// Buffers and replies are known by address, so a stray or repeated pointer is refused, not
// freed. Thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace host {

inline constexpr std::size_t kMaxRequestBytes = std::size_t{1} << 20;

// Answers one request (the buffer's bytes) with its reply text. Must not keep `request`.
using RequestHandler = std::function<std::string(std::string_view request)>;

std::uint8_t* runRequestEntry(std::int32_t mode, std::uint8_t* buffer, std::size_t length,
                              const RequestHandler& handler) noexcept;

}  // namespace host
