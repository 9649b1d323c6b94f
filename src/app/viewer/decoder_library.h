// Where the viewer finds the frame decoder library (liborvix_web.so) and the host
// library (liborvix_windows.so): ORVIX_LIB when set, else beside the running executable.
#pragma once

#include <string>

#include "app/net/viewer_error.h"

namespace viewer {

// The file the decoder library is loaded from: ORVIX_LIB when set and not empty — always
// as a path, never searched for as a bare library name ("name.so" becomes "./name.so") —
// else liborvix_web.so in the folder of the running executable.
std::string libraryPath();
// Opens the decoder library (never closed). Failure: library_unavailable with the
// loader's message, kind other.
connection::Result<void*> openLibrary();

// The folder of the running executable ("" when unknown).
std::string executableDir();

}  // namespace viewer
