#include "host/web_assets.h"

#include <dlfcn.h>

#include <fstream>
#include <iterator>
#include <system_error>

namespace host {
namespace {

struct Entry {
  std::string_view path;
  std::string_view file;
  std::string_view type;
};

// The page and its few assets; compileStreaming insists on application/wasm, and module
// scripts on a JavaScript type.
constexpr Entry kTable[] = {
    {"/", "index.html", "text/html; charset=utf-8"},
    {"/viewer.css", "viewer.css", "text/css; charset=utf-8"},
    {"/viewer.mjs", "viewer.mjs", "text/javascript; charset=utf-8"},
    {"/viewer_logic.mjs", "viewer_logic.mjs", "text/javascript; charset=utf-8"},
    {"/orvix_decoder.mjs", "orvix_decoder.mjs", "text/javascript; charset=utf-8"},
    {"/orvix_web.wasm", "orvix_web.wasm", "application/wasm"},
    {"/icon.svg", "icon.svg", "image/svg+xml"},
};

// A regular file's bytes, none when it is missing, not a regular file or too large.
bool readFile(const std::filesystem::path& path, std::string& out) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) return false;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > WebAssets::kMaxFileBytes) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad() && out.size() <= WebAssets::kMaxFileBytes;
}

}  // namespace

std::shared_ptr<const WebAssets> WebAssets::load(const std::filesystem::path& folder) {
  auto assets = std::make_shared<WebAssets>();
  for (const Entry& entry : kTable) {
    WebAsset& asset = assets->assets_.emplace_back();
    asset.path = entry.path;
    asset.type = entry.type;
    asset.present = !folder.empty() && readFile(folder / entry.file, asset.body);
    if (!asset.present) asset.body.clear();
  }
  return assets;
}

std::filesystem::path webFolderBesideLibrary() {
  Dl_info info{};
  // Any address inside this library names it.
  if (dladdr(reinterpret_cast<const void*>(&webFolderBesideLibrary), &info) == 0 ||
      info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return {};
  }
  std::error_code error;
  const std::filesystem::path library = std::filesystem::canonical(info.dli_fname, error);
  if (error) return {};
  return library.parent_path() / "web";
}

}  // namespace host
