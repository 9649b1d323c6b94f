// One small private file of this user in a folder of the host library's own: read without
// following a symbolic link, replaced atomically (a temporary file of mode 0600 in the same
// folder, written, synced, renamed over the old one, the folder synced), so that a reader
// sees the old content or the new one, never a part, even across a crash.
//
// The folder and the file name come from the library, never from a request. A settings
// file or folder that is a symbolic link, or a file that is not a regular file, is refused
// rather than followed. A file that others may read is made private (0600) before it is
// read, and refused when that fails. A replace also removes the temporary files that
// earlier saves, killed before their rename, left behind (once a minute old).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "result/result.h"

namespace host {

enum class FileError : std::uint8_t {
  no_folder,  // the folder is missing and could not be made
  unsafe,     // a symbolic link, or not a regular file / folder
  too_large,  // the file is larger than the reader accepts
  io,         // the system refused a read, write, sync or rename
};

std::string_view code(FileError e);

// The user's data folder as the library keeps its files: $LOCALAPPDATA when set, non-empty
// and absolute, else $XDG_DATA_HOME (absolute), else $HOME/.local/share (HOME absolute),
// each followed by "/velmora". Nothing when none of them is usable.
std::optional<std::string> libraryDataFolder();

// The content of `folder`/`name`, or nothing when either does not exist. Refuses more
// than `limit` bytes.
result::Result<std::optional<std::string>, FileError> readPrivateFile(const std::string& folder,
                                                                      std::string_view name,
                                                                      std::size_t limit);

// Replaces `folder`/`name` with `bytes` (mode 0600), making `folder` (mode 0700, and its
// missing parents) first when needed.
result::Result<void, FileError> replacePrivateFile(const std::string& folder, std::string_view name,
                                                   std::string_view bytes);

}  // namespace host
