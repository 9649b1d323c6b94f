// The browser viewer's page as the share's LAN listener serves it: a fixed table of paths,
// each one file of the program folder's web/ (beside the host library) with its content
// type. Nothing of a request ever names a file: a path either is in the table or is not
// served. The files are read once, when the listener starts; a file that is missing,
// unreadable or too large is left out (its path answers 404). Immutable once loaded, so
// every connection of a listener shares one copy.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct WebAsset {
  std::string_view path;  // as requested, "/" for the page
  std::string_view type;  // the Content-Type sent with it
  std::string body;       // empty when the file could not be read
  bool present = false;
};

class WebAssets {
 public:
  // The largest file served (the WebAssembly module is about 210 KB).
  static constexpr std::uintmax_t kMaxFileBytes = 16 * 1024 * 1024;

  // The table's files read from `folder`.
  static std::shared_ptr<const WebAssets> load(const std::filesystem::path& folder);

  // Every path of the table, whether its file was found or not.
  const std::vector<WebAsset>& assets() const { return assets_; }

 private:
  std::vector<WebAsset> assets_;
};

// The web/ folder beside the shared library (or program) this code is linked into, found
// from the library's own path; empty when that path cannot be told.
std::filesystem::path webFolderBesideLibrary();

}  // namespace host
