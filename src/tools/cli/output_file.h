// Writing a whole file to the path a user named, the way the user means it:
//  - a path that names this process's standard output (/dev/stdout, /proc/self/fd/1) is
//    written through standard output itself, in order with what else goes there;
//  - anything else that is not a regular file (a FIFO, a character device) is opened and
//    written straight into, never replaced;
//  - a regular file is replaced atomically: the bytes go to a temporary file beside the
//    file the path resolves to (symbolic links followed), are synced, and the temporary is
//    renamed over it, so readers see the old file or the complete new one. The new file
//    keeps the old one's permission bits (and owner, where this process may set it);
//  - a regular file with more than one hard link is written in place, so every name keeps
//    showing the same file;
//  - a path that does not exist (or a symbolic link to nothing) gets a new file with the
//    permission bits 0600 narrowed by the umask: a screenshot is private.
// On a failure of the atomic replace the temporary is removed and the old file is left as
// it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "net/io_result.h"

namespace cli {

net::Status write_output_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
