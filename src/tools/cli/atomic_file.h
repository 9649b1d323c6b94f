// Writing a whole file so that readers see either the old file or the complete new one:
// the bytes go to a fresh temporary file beside the target, are synced, and the temporary
// is renamed over the target. On any failure the temporary is removed and whatever was at
// the path before is left as it was.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "net/io_result.h"

namespace cli {

net::Status write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace cli
