// The local picker's rules: which entries a folder lists and in which order, the name shown
// for a path, the start folder, and its buttons over a listing that arrives later.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <QtGlobal>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/sharing/transfer_local_path.h"

namespace {

namespace fs = std::filesystem;
using sharing::LocalEntry;
using sharing::detail::LocalPathState;

TEST(LocalPath, NamesAreTheLastPathComponent) {
  const struct {
    const char* path;
    const char* name;
  } cases[] = {
      {"/home/u/报告 2.pdf", "报告 2.pdf"}, {"/home", "home"},  {"/", ""},
      {"relative/a.txt", "a.txt"},          {"plain", "plain"}, {"C:\\x\\y", "C:\\x\\y"},
  };
  for (const auto& c : cases) EXPECT_EQ(sharing::entryName(c.path), c.name) << c.path;
}

TEST(LocalPath, ListsFoldersFirstThenFilesWithoutLinks) {
  QTemporaryDir temp;
  ASSERT_TRUE(temp.isValid());
  const fs::path dir = temp.path().toStdString();
  fs::create_directory(dir / "b");
  fs::create_directory(dir / "A");
  std::ofstream(dir / "z.txt") << "z";
  std::ofstream(dir / "c.txt") << "c";
  fs::create_symlink(dir / "c.txt", dir / "link.txt");
  fs::create_directory_symlink(dir / "b", dir / "link-dir");
  const std::string d = dir.string();

  EXPECT_EQ(sharing::listFolder(d, false),
            (std::vector<LocalEntry>{
                {d + "/A", true}, {d + "/b", true}, {d + "/c.txt", false}, {d + "/z.txt", false}}));
  EXPECT_EQ(sharing::listFolder(d, true),
            (std::vector<LocalEntry>{{d + "/A", true}, {d + "/b", true}}));
  EXPECT_EQ(sharing::listFolder(d + "/missing", false), std::nullopt);
  EXPECT_EQ(sharing::listFolder(d + "/z.txt", false), std::nullopt);
}

TEST(LocalPath, StartsInTheUserProfileElseHome) {
  const QByteArray profile = qgetenv("USERPROFILE");
  const QByteArray home = qgetenv("HOME");
  const bool hadProfile = qEnvironmentVariableIsSet("USERPROFILE");
  const struct {
    const char* profile;  // null: unset
    const char* home;
    std::string start;
  } cases[] = {
      {"/srv/profile", "/home/u", "/srv/profile"},
      {"", "/home/u", "/home/u"},
      {nullptr, "/home/u", "/home/u"},
      {nullptr, "", QDir::currentPath().toStdString()},
  };
  for (const auto& c : cases) {
    if (c.profile == nullptr)
      qunsetenv("USERPROFILE");
    else
      qputenv("USERPROFILE", c.profile);
    qputenv("HOME", c.home);
    EXPECT_EQ(sharing::startFolder(), c.start);
  }
  if (hadProfile)
    qputenv("USERPROFILE", profile);
  else
    qunsetenv("USERPROFILE");
  qputenv("HOME", home);
}

TEST(LocalPath, FoldersAreOpenedAbsolute) {
  const std::string cwd = QDir::currentPath().toStdString();
  EXPECT_EQ(sharing::absoluteFolder("/tmp/"), "/tmp");
  EXPECT_EQ(sharing::absoluteFolder("/tmp/a/../b/."), "/tmp/b");
  EXPECT_EQ(sharing::absoluteFolder("/"), "/");
  EXPECT_EQ(sharing::absoluteFolder("sub"), cwd + "/sub");
}

// A picker whose listings wait until the test hands them out.
class LocalPathStateTest : public testing::Test {
 protected:
  struct Pending {
    std::string dir;
    bool foldersOnly;
    std::function<void(LocalPathState::Listing)> done;
  };

  void make(bool folderMode, const std::string& start) {
    state.emplace(
        folderMode, start,
        [this](std::string dir, bool foldersOnly,
               std::function<void(LocalPathState::Listing)> done) {
          pending.push_back({std::move(dir), foldersOnly, std::move(done)});
        },
        [this] { ++changes; });
  }

  std::vector<Pending> pending;
  std::optional<LocalPathState> state;
  int changes = 0;
};

TEST_F(LocalPathStateTest, ShowsTheListingOfTheFolderOpenedLast) {
  make(false, "/srv/a");
  EXPECT_EQ(state->show(), LocalPathState::Show::listing);
  EXPECT_EQ(state->field(), "/srv/a");
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_FALSE(pending[0].foldersOnly);
  state->setField("/srv/b/");
  state->openField();
  EXPECT_EQ(state->dir(), "/srv/b");
  EXPECT_EQ(state->field(), "/srv/b");
  pending[0].done(std::vector<LocalEntry>{{"/srv/a/x", false}});  // stale: dropped
  EXPECT_EQ(state->show(), LocalPathState::Show::listing);
  pending[1].done(std::nullopt);
  EXPECT_EQ(state->show(), LocalPathState::Show::failed);
  state->openParent();
  EXPECT_EQ(state->dir(), "/srv");
  pending[2].done(std::vector<LocalEntry>{{"/srv/a", true}, {"/srv/f.txt", false}});
  EXPECT_EQ(state->show(), LocalPathState::Show::entries);
  ASSERT_EQ(state->entries().size(), 2u);

  EXPECT_EQ(state->tap(state->entries()[1]), "/srv/f.txt");  // a file is the result
  EXPECT_EQ(state->tap(LocalEntry{"/srv/a", true}), std::nullopt);
  EXPECT_EQ(state->dir(), "/srv/a");
  EXPECT_TRUE(state->entries().empty());

  const std::size_t opened = pending.size();
  state.reset();
  pending[opened - 1].done(std::vector<LocalEntry>{});  // after the picker is gone
}

TEST_F(LocalPathStateTest, ConfirmingAnotherTypedFolderOpensItFirst) {
  make(true, "/srv/a");
  EXPECT_TRUE(pending[0].foldersOnly);
  EXPECT_EQ(state->confirmFolder(), "/srv/a");
  state->setField("/srv/b");
  EXPECT_EQ(state->confirmFolder(), std::nullopt);
  EXPECT_EQ(state->dir(), "/srv/b");
  EXPECT_EQ(state->confirmFolder(), "/srv/b");
  state->openParent();
  state->openParent();
  EXPECT_EQ(state->dir(), "/");  // the root is its own parent
}

}  // namespace
