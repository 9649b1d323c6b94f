// Whole-file reads and writes for the command-line tests (their temporary folder is
// test_support::TempFolder).
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace cli_test {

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
