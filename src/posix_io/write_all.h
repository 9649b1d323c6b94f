// Writing a whole buffer to a file descriptor with the blocking write(2): interrupted
// calls are retried, short writes continued.
#pragma once

#include <string_view>

namespace posix_io {

// False when a write failed (errno says why) or wrote nothing.
bool write_all(int fd, std::string_view bytes);

}  // namespace posix_io
