// The local folder and file picker of the file transfer dialog, as a plain class: the path
// field, the opened folder and its listing, and what the picker's buttons do. In folder
// mode it picks a folder to save into, otherwise a file to send. The listing itself runs
// through a Lister (a worker thread in the application, a fake in tests); a listing that
// arrives after another folder was opened, or after the state is gone, is dropped.
//
// Paths are UTF-8 bytes with "/" separators. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sharing {

struct LocalEntry {
  std::string path;  // absolute
  bool folder = false;
  friend bool operator==(const LocalEntry&, const LocalEntry&) = default;
};

// The entries of `dir` without following links: folders always, regular files unless
// `foldersOnly`; anything else (links, devices, names that are not UTF-8) is left out.
// Folders come first, each group sorted by path in byte order. None when `dir` cannot be
// read.
std::optional<std::vector<LocalEntry>> listFolder(const std::string& dir, bool foldersOnly);

// What the picker shows for an entry: the part of its path after the last "/".
std::string_view entryName(std::string_view path);

// The picker's first folder: USERPROFILE when set and not empty, else HOME when set and not
// empty, else the current directory.
std::string startFolder();

// `path` made absolute against the current directory, with "." and ".." steps and a
// trailing "/" removed ("/" stays "/").
std::string absoluteFolder(std::string_view path);

// The length of the regular file at `path` if it can be opened for reading.
std::optional<std::uint64_t> readableFileLength(const std::string& path);

namespace detail {

class LocalPathState {
 public:
  using Listing = std::optional<std::vector<LocalEntry>>;
  // Lists `dir` (as listFolder does) and later calls `done` on the UI thread, once.
  using Lister =
      std::function<void(std::string dir, bool foldersOnly, std::function<void(Listing)> done)>;
  enum class Show { listing, failed, entries };

  // Opens `start` at once. `changed` runs after every change of what the picker shows.
  LocalPathState(bool folderMode, std::string start, Lister lister, std::function<void()> changed);
  LocalPathState(const LocalPathState&) = delete;
  LocalPathState& operator=(const LocalPathState&) = delete;

  bool folderMode() const { return folderMode_; }
  const std::string& field() const { return field_; }
  const std::string& dir() const { return dir_; }
  Show show() const { return show_; }
  const std::vector<LocalEntry>& entries() const { return entries_; }

  // The user edited the path field.
  void setField(std::string text) { field_ = std::move(text); }
  // Opens `path` (made absolute): the field shows it, its listing starts.
  void open(std::string_view path);
  void openField() { open(field_); }
  void openParent();
  // A tapped entry: a folder opens (none returned), a file is the picker's result.
  std::optional<std::string> tap(const LocalEntry& entry);
  // Folder mode's confirm button: the folder when the field still names it, else none
  // after opening what the field names (a second press then confirms).
  std::optional<std::string> confirmFolder();

 private:
  bool folderMode_;
  Lister lister_;
  std::function<void()> changed_;
  std::string field_;
  std::string dir_;
  Show show_ = Show::listing;
  std::vector<LocalEntry> entries_;
  // Bumped by each open(); a listing for an older one is dropped. Listings hold it weakly.
  std::shared_ptr<std::uint64_t> generation_ = std::make_shared<std::uint64_t>(0);
};

}  // namespace detail

// The application's Lister: listFolder on a worker thread, the result posted back to the
// thread of the application object.
detail::LocalPathState::Lister backgroundLister();

}  // namespace sharing
