// The application's per-user files (saved connections, device ID): where they live and
// the few blocking file operations they need, each safe against a crash half-way.
//
// The folder is "<local data>/.velmora", where the local data folder is $LOCALAPPDATA
// when it is set, non-empty and absolute, else $XDG_DATA_HOME, else $HOME/.local/share
// (each only when absolute); without any of them nothing is stored. The environment is
// read at every call. Errors are values; nothing throws. Any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace home {

// "<local data>/.velmora", or none when no local data folder is known.
std::optional<std::string> velmoraFolder();

enum class FileStatus {
  ok,
  missing,    // no such file
  too_large,  // longer than the reader's limit
  exists,     // createOnce: the name was already taken
  failed,     // the system refused a step
};

// Reads `path` when it is a regular file of at most `limit` bytes.
FileStatus readSmallFile(const std::string& path, std::size_t limit, std::string& out);

// Replaces `path` with `bytes`: a temporary file in the same folder (made with its missing
// parents), written, synced, renamed over the old name, the folder synced. A reader sees
// the old content or the new, never a part. On failure the old file is left as it was.
FileStatus replaceFile(const std::string& path, std::string_view bytes);

// Creates `path` holding `bytes` only when the name is free: a synced temporary file is
// hard-linked to the name (the link fails when it exists, so of two racing callers one
// wins), then the temporary name is removed. The name never exists with partial content.
FileStatus createOnce(const std::string& path, std::string_view bytes);

}  // namespace home
