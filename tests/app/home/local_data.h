// Test helpers for the per-user files: a temporary local data folder that the environment
// points to for one test (the user's own files are never touched), and a file-size limit
// that makes writes fail part-way, as a full disk or a crash would leave them.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace hometest {

class LocalData {
 public:
  LocalData() {
    for (const char* name : {"LOCALAPPDATA", "XDG_DATA_HOME", "HOME"}) {
      saved_[count_++] = {name, qEnvironmentVariableIsSet(name), qgetenv(name)};
    }
    qputenv("LOCALAPPDATA", dir_.path().toUtf8());
    qunsetenv("XDG_DATA_HOME");
    qputenv("HOME", (dir_.path() + "/home").toUtf8());
  }
  ~LocalData() {
    for (int i = 0; i < count_; ++i) {
      if (saved_[i].set) {
        qputenv(saved_[i].name, saved_[i].value);
      } else {
        qunsetenv(saved_[i].name);
      }
    }
  }
  LocalData(const LocalData&) = delete;
  LocalData& operator=(const LocalData&) = delete;

  std::string root() const { return dir_.path().toStdString(); }
  std::string folder() const { return root() + "/.velmora"; }
  std::string path(const char* name) const { return folder() + "/" + name; }

 private:
  struct Saved {
    const char* name = nullptr;
    bool set = false;
    QByteArray value;
  };
  QTemporaryDir dir_;
  Saved saved_[3];
  int count_ = 0;
};

inline std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// While alive, no file of this process may grow beyond `bytes` (writes past it fail).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_signal_ = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limit = old_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, old_signal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit old_{};
  void (*old_signal_)(int) = nullptr;
};

}  // namespace hometest
