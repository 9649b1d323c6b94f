// Test helpers for files: a temporary directory removed with its files, and whole-file
// reads and writes.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cli_test {

// A fresh directory under the system's temporary directory, removed with its files.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/orvix-cli-test-XXXXXX";
    path = ::mkdtemp(name) ? name : "";
    EXPECT_FALSE(path.empty());
  }
  ~TempDir() {
    ::chmod(path.c_str(), 0700);
    for (const std::string& f : files()) std::remove((path + "/" + f).c_str());
    ::rmdir(path.c_str());
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  std::vector<std::string> files() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path.c_str())) {
      while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }
};

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

}  // namespace cli_test
