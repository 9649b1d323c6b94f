#include "app/viewer/decoder_library.h"

#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace viewer {

std::string executableDir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().string();
}

std::string libraryPath() {
  const char* configured = std::getenv("ORVIX_LIB");
  if (configured != nullptr && *configured != '\0') {
    std::string path(configured);
    // dlopen searches the library path for a name without '/'; this is always a file.
    if (path.find('/') == std::string::npos) path.insert(0, "./");
    return path;
  }
  const std::string dir = executableDir();
  return (dir.empty() ? std::string(".") : dir) + "/liborvix_web.so";
}

connection::Result<void*> openLibrary() {
  const std::string path = libraryPath();
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return connection::ViewerError::other(connection::ErrorCode::library_unavailable,
                                          why != nullptr ? why : "");
  }
  return handle;
}

}  // namespace viewer
