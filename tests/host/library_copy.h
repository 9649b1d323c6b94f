// A private copy of a shared library, loaded from a folder of its own: each copy keeps its
// own static state, so that two copies in one process act as two machines' libraries. The
// copy stays loaded for the life of the process, as the application keeps its library.
#pragma once

#include <dlfcn.h>

#include <filesystem>

namespace hosttest {

// Copies `library` into `folder` (made here) under the same name and opens it; null, with
// dlerror() saying why, when it cannot be opened.
inline void* loadLibraryCopy(const std::filesystem::path& library,
                             const std::filesystem::path& folder) {
  std::filesystem::create_directory(folder);
  const std::filesystem::path path = folder / library.filename();
  std::filesystem::copy_file(library, path);
  return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

}  // namespace hosttest
