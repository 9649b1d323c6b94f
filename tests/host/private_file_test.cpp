// The private file: atomic replacement with mode 0600, and no symbolic link followed.
#include "host/private_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// lstat describes the entry itself, so a symbolic link would show its own mode instead of its
// target's. The mask drops the file type bits and keeps the nine permission bits, which lets
// callers compare with plain values such as 0600.
mode_t modeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 0777;
}

// A file that cannot be opened gives an empty string, so comparing with non-empty text also proves
// that the file exists.
std::string contentOf(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(PrivateFile, ReplacesAtomicallyWithPrivateModes) {
  test_support::TempFolder temp;
  const std::string folder = temp.path() + "/data/velmora";
  // Neither level of the folder exists yet. That counts as a successful read without a value, not
  // as an error.
  ASSERT_FALSE(host::readPrivateFile(folder, "f.json", 100).value().has_value());

  // The mask belongs to the whole process, so the old one is put back after the saves. With a mask
  // of 0 nothing is stripped from a requested mode, so the 0700 and 0600 below cannot be the
  // mask's doing.
  const mode_t old_mask = ::umask(0);  // modes hold whatever the umask
  ASSERT_TRUE(host::replacePrivateFile(folder, "f.json", "one"));
  ASSERT_TRUE(host::replacePrivateFile(folder, "f.json", "two"));
  ::umask(old_mask);

  EXPECT_EQ(modeOf(folder), 0700u);
  // The level created on the way to the folder has to be private too, not just the last one.
  EXPECT_EQ(modeOf(temp.path() + "/data"), 0700u);
  EXPECT_EQ(modeOf(folder + "/f.json"), 0600u);
  EXPECT_EQ(host::readPrivateFile(folder, "f.json", 100).value(), "two");
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
  // "two" is three bytes, so a limit of 2 gives an error and not a shortened text.
  EXPECT_EQ(host::readPrivateFile(folder, "f.json", 2).error(), host::FileError::too_large);
}

TEST(PrivateFile, RefusesSymbolicLinksAndSpecialFiles) {
  test_support::TempFolder temp;
  const std::string folder = temp.path() + "/velmora";
  ASSERT_TRUE(host::replacePrivateFile(folder, "real.json", "secret"));
  const std::string elsewhere = temp.path() + "/elsewhere";
  { std::ofstream(elsewhere) << "theirs"; }

  // A settings file that is a link to another file: neither read nor replaced.
  fs::create_symlink(elsewhere, folder + "/link.json");
  EXPECT_EQ(host::readPrivateFile(folder, "link.json", 100).error(), host::FileError::unsafe);
  EXPECT_EQ(host::replacePrivateFile(folder, "link.json", "mine").error(), host::FileError::unsafe);
  // Had the write gone through the link, this file would now hold "mine"; had the link been
  // swapped for a regular file, the next check would fail.
  EXPECT_EQ(contentOf(elsewhere), "theirs");
  EXPECT_TRUE(fs::is_symlink(folder + "/link.json"));

  // A FIFO in the file's place is refused at once rather than waited on.
  ASSERT_EQ(::mkfifo((folder + "/fifo.json").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here, so
  // a regression would show as a hanging test.
  EXPECT_EQ(host::readPrivateFile(folder, "fifo.json", 100).error(), host::FileError::unsafe);

  // A folder that is a link is not entered.
  fs::create_symlink(folder, temp.path() + "/linked");
  // real.json can be read through its real folder, so the link in the path is the only reason for
  // this refusal.
  EXPECT_EQ(host::readPrivateFile(temp.path() + "/linked", "real.json", 100).error(),
            host::FileError::unsafe);
  EXPECT_EQ(host::replacePrivateFile(temp.path() + "/linked", "real.json", "x").error(),
            host::FileError::unsafe);
  EXPECT_EQ(contentOf(folder + "/real.json"), "secret");
}

TEST(PrivateFile, AFileOthersCanReadIsMadePrivateBeforeItIsRead) {
  test_support::TempFolder temp;
  ASSERT_TRUE(host::replacePrivateFile(temp.path(), "tls_key.pem", "key"));
  const std::string key = temp.path() + "/tls_key.pem";
  // Group and others, group alone, others alone, then write access as well. Each round loosens the
  // mode again because the read before it has tightened it.
  for (const mode_t loose : {0644u, 0640u, 0604u, 0666u}) {
    ASSERT_EQ(::chmod(key.c_str(), loose), 0);
    EXPECT_EQ(host::readPrivateFile(temp.path(), "tls_key.pem", 100).value(), "key") << loose;
    EXPECT_EQ(modeOf(key), 0600u) << loose;
  }
}

TEST(PrivateFile, TemporariesOfAKilledSaveAreSweptByTheNextSave) {
  test_support::TempFolder temp;
  ASSERT_TRUE(host::replacePrivateFile(temp.path(), "s.json", "first"));
  // The temporary stream closes at the end of its statement, so the text is on file before the
  // time is set back and no later write renews it.
  const auto plant = [&](const std::string& name, bool old) {
    const std::string path = temp.path() + "/" + name;
    std::ofstream(path) << "an older password hash";
    if (old) {
      const auto then = fs::file_time_type::clock::now() - std::chrono::hours(1);
      fs::last_write_time(path, then);
    }
    return path;
  };
  const std::string left = plant(".s.json.0123456789abcdef", true);
  const std::string running = plant(".s.json.fedcba9876543210", false);  // a save right now
  const std::string other = plant(".t.json.0123456789abcdef", true);     // another file's
  // The suffix has 4 hex digits where the swept name has 16, so age alone does not get a file
  // removed.
  const std::string unlike = plant(".s.json.0123", true);                // not one of ours
  ASSERT_TRUE(host::replacePrivateFile(temp.path(), "s.json", "second"));
  EXPECT_FALSE(fs::exists(left));
  EXPECT_TRUE(fs::exists(running));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(unlike));
  EXPECT_EQ(contentOf(temp.path() + "/s.json"), "second");
}

TEST(PrivateFile, DataFolderFollowsTheEnvironment) {
  // A null variable is unset, while "" is set but empty; a folder of nullopt means that no data
  // folder can be named.
  struct Case {
    const char* local;
    const char* xdg;
    const char* home;
    std::optional<std::string> folder;
  };
  // The first usable value wins, in the order LOCALAPPDATA, XDG_DATA_HOME, HOME. Empty and
  // relative values are passed over: in the third row "relative" is skipped and XDG_DATA_HOME is
  // unset, so /h gives /h/.local/share/velmora.
  const Case cases[] = {
      {"/l", "/x", "/h", "/l/velmora"},
      {"", "/x", "/h", "/x/velmora"},
      {"relative", nullptr, "/h", "/h/.local/share/velmora"},
      {nullptr, "relative", "/h", "/h/.local/share/velmora"},
      {nullptr, nullptr, "/h", "/h/.local/share/velmora"},
      {nullptr, nullptr, "", std::nullopt},
      {nullptr, nullptr, nullptr, std::nullopt},
  };
  const auto set = [](const char* name, const char* value) {
    if (value == nullptr) {
      ::unsetenv(name);
    } else {
      ::setenv(name, value, 1);
    }
  };
  const char* home = std::getenv("HOME");
  // Copied at once, since the pointer from getenv may not survive the setenv calls in the loop.
  const std::string saved_home = home != nullptr ? home : "";
  for (const Case& c : cases) {
    set("LOCALAPPDATA", c.local);
    set("XDG_DATA_HOME", c.xdg);
    set("HOME", c.home);
    EXPECT_EQ(host::libraryDataFolder(), c.folder) << (c.local ? c.local : "-");
  }
  ::unsetenv("LOCALAPPDATA");
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
