// Writing the observation file: what stays at the path (links, modes, hard links) and what
// is written straight into (FIFOs, pipes, character devices).
#include "tools/cli/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_bytes.h"
#include "support/temp_folder.h"

namespace cli_test {
namespace {

const std::string kBytes = "\x89PNG new picture";

net::Status write(const std::string& path, const std::string& bytes = kBytes) {
  return cli::write_output_file(
      path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode;
}

bool is_link(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// What is waiting on `fd` (whose writers are done or gone); closes it.
std::string drain(int fd) {
  std::string got;
  char buf[256];
  for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
    got.append(buf, static_cast<std::size_t>(n));
  ::close(fd);
  return got;
}

// Sets the umask for one scope.
struct Umask {
  explicit Umask(mode_t mask) : old(::umask(mask)) {}
  ~Umask() { ::umask(old); }
  mode_t old;
};

TEST(OutputFile, RegularFilesAreReplacedWhereThePathLeads) {
  const Umask mask(022);
  test_support::TempFolder dir;
  const std::string file = dir.path() + "/screen.png";
  write_file(file, "an older, longer picture");

  // A file of mode 0600 keeps it, and one of 0640 too.
  for (mode_t mode : {mode_t{0600}, mode_t{0640}}) {
    ::chmod(file.c_str(), mode);
    ASSERT_TRUE(write(file).ok());
    EXPECT_EQ(read_file(file), kBytes);
    EXPECT_EQ(mode_of(file) & 07777, mode);
  }

  // Through a chain of links (one relative, one absolute): the links stay links and the
  // file at their end gets the bytes and keeps its mode.
  ::symlink("screen.png", (dir.path() + "/near").c_str());
  ::symlink((dir.path() + "/near").c_str(), (dir.path() + "/far").c_str());
  ASSERT_TRUE(write(dir.path() + "/far", "via links").ok());
  EXPECT_TRUE(is_link(dir.path() + "/far"));
  EXPECT_TRUE(is_link(dir.path() + "/near"));
  EXPECT_EQ(read_file(file), "via links");
  EXPECT_EQ(mode_of(file) & 07777, 0640u);

  // A hard link stays one file under both names.
  const std::string other = dir.path() + "/other.png";
  ASSERT_EQ(::link(file.c_str(), other.c_str()), 0);
  ASSERT_TRUE(write(other, "short").ok());
  EXPECT_EQ(read_file(file), "short");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_nlink, 2u);

  std::vector<std::string> names = dir.files();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"far", "near", "other.png", "screen.png"}));
}

TEST(OutputFile, NewFilesArePrivate) {
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0600}, {077, 0600}, {0, 0600}, {0277, 0400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.umask);
    const Umask mask(c.umask);
    test_support::TempFolder dir;
    ASSERT_TRUE(write(dir.path() + "/new.png").ok());
    EXPECT_EQ(read_file(dir.path() + "/new.png"), kBytes);
    EXPECT_EQ(mode_of(dir.path() + "/new.png") & 07777, c.mode);

    // A link to nothing gets its file created at the link's end.
    ::symlink("made.png", (dir.path() + "/dangling").c_str());
    ASSERT_TRUE(write(dir.path() + "/dangling").ok());
    EXPECT_TRUE(is_link(dir.path() + "/dangling"));
    EXPECT_EQ(read_file(dir.path() + "/made.png"), kBytes);
    EXPECT_EQ(mode_of(dir.path() + "/made.png") & 07777, c.mode);
  }
}

TEST(OutputFile, FifosAndPipesAreWrittenInto) {
  test_support::TempFolder dir;
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The read end is open first, so the write neither blocks nor meets a missing reader.
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_TRUE(write(fifo).ok());
  EXPECT_EQ(drain(reader), kBytes);
  EXPECT_TRUE(S_ISFIFO(mode_of(fifo)));
  EXPECT_EQ(dir.files(), std::vector<std::string>{"fifo"});

  // A pipe of this process, named by its descriptor.
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  EXPECT_TRUE(write("/proc/self/fd/" + std::to_string(ends[1])).ok());
  ::close(ends[1]);
  EXPECT_EQ(drain(ends[0]), kBytes);
}

TEST(OutputFile, CharacterDevicesAreWrittenInto) {
  ASSERT_TRUE(write("/dev/null").ok());
  EXPECT_TRUE(S_ISCHR(mode_of("/dev/null")));
}

TEST(OutputFile, WhatCannotBeWrittenIsAFailure) {
  test_support::TempFolder dir;
  ::symlink("loop", (dir.path() + "/loop").c_str());
  for (const std::string& path : {std::string(), dir.path() + "/", dir.path(), dir.path() + "/loop",
                                  dir.path() + "/missing/new.png"}) {
    SCOPED_TRACE(path);
    EXPECT_FALSE(write(path).ok());
  }
  EXPECT_EQ(dir.files(), std::vector<std::string>{"loop"});
}

}  // namespace
}  // namespace cli_test
