#include "app/sharing/transfer_local_path.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QString>
#include <QThreadPool>
#include <QtGlobal>

namespace sharing {

namespace fs = std::filesystem;

namespace {

bool validUtf8(const std::string& bytes) {
  const QByteArray raw = QByteArray::fromStdString(bytes);
  return QString::fromUtf8(raw).toUtf8() == raw;
}

std::string environment(const char* name) { return qEnvironmentVariable(name).toStdString(); }

}  // namespace

std::optional<std::vector<LocalEntry>> listFolder(const std::string& dir, bool foldersOnly) {
  std::error_code error;
  fs::directory_iterator it(dir, error);
  if (error) return std::nullopt;
  std::vector<LocalEntry> entries;
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return std::nullopt;
    const fs::file_status status = it->symlink_status(error);
    if (error) continue;  // gone meanwhile
    const bool folder = fs::is_directory(status);
    if (!folder && (foldersOnly || !fs::is_regular_file(status))) continue;
    std::string path = it->path().string();
    if (!validUtf8(path)) continue;  // cannot be named in a request
    entries.push_back({std::move(path), folder});
  }
  if (error) return std::nullopt;
  std::sort(entries.begin(), entries.end(), [](const LocalEntry& a, const LocalEntry& b) {
    if (a.folder != b.folder) return a.folder;
    return a.path < b.path;
  });
  return entries;
}

std::string_view entryName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string startFolder() {
  for (const char* name : {"USERPROFILE", "HOME"}) {
    std::string value = environment(name);
    if (!value.empty()) return value;
  }
  return absoluteFolder(".");
}

std::string absoluteFolder(std::string_view path) {
  std::error_code error;
  fs::path absolute = fs::absolute(fs::path(path), error);
  if (error) absolute = fs::path("/") / path;
  std::string text = absolute.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::optional<std::uint64_t> readableFileLength(const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(fs::status(path, error)) || error) return std::nullopt;
  if (!std::ifstream(path, std::ios::binary).is_open()) return std::nullopt;
  const std::uintmax_t length = fs::file_size(path, error);
  if (error) return std::nullopt;
  return length;
}

namespace detail {

LocalPathState::LocalPathState(bool folderMode, std::string start, Lister lister,
                               std::function<void()> changed)
    : folderMode_(folderMode), lister_(std::move(lister)), changed_(std::move(changed)) {
  open(start);
}

void LocalPathState::open(std::string_view path) {
  dir_ = absoluteFolder(path);
  field_ = dir_;
  show_ = Show::listing;
  entries_.clear();
  const std::uint64_t mine = ++*generation_;
  std::weak_ptr<std::uint64_t> generation = generation_;
  if (changed_) changed_();
  lister_(dir_, folderMode_, [this, generation, mine](Listing listing) {
    const std::shared_ptr<std::uint64_t> current = generation.lock();
    if (!current || *current != mine) return;  // gone, or another folder opened since
    show_ = listing ? Show::entries : Show::failed;
    entries_ = listing ? std::move(*listing) : std::vector<LocalEntry>{};
    if (changed_) changed_();
  });
}

void LocalPathState::openParent() { open(fs::path(dir_).parent_path().string()); }

std::optional<std::string> LocalPathState::tap(const LocalEntry& entry) {
  if (!entry.folder) return entry.path;
  open(entry.path);
  return std::nullopt;
}

std::optional<std::string> LocalPathState::confirmFolder() {
  if (field_ == dir_) return dir_;
  open(field_);
  return std::nullopt;
}

}  // namespace detail

detail::LocalPathState::Lister backgroundLister() {
  return [](std::string dir, bool foldersOnly,
            std::function<void(detail::LocalPathState::Listing)> done) {
    QThreadPool::globalInstance()->start(
        [dir = std::move(dir), foldersOnly, done = std::move(done)]() mutable {
          auto listing = listFolder(dir, foldersOnly);
          QCoreApplication* app = QCoreApplication::instance();
          if (app == nullptr) return;
          QMetaObject::invokeMethod(
              app,
              [done = std::move(done), listing = std::move(listing)]() mutable {
                done(std::move(listing));
              },
              Qt::QueuedConnection);
        });
  };
}

}  // namespace sharing
