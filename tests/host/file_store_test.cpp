// A received file reaches its name only by a hard link that never replaces a file.
#include "host/file_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as empty, so comparing with a text that is not empty also
// checks that the file exists.
std::string contentOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are in the file on
  // return.
  std::ofstream(path, std::ios::binary) << bytes;
}

// The span only points into the text. A temporary string passed to it lives until the end of the
// full expression, which is long enough for append or sha256 but not for keeping the span.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(ReceivedFile, PublishesUnderItsNameWithItsDigest) {
  test_support::TempFolder folder;
  auto file = host::ReceivedFile::create(folder.path(), "notes.txt");
  ASSERT_TRUE(file);
  // Until publish nothing may appear under the final name, so nobody can open a half-written file.
  EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "notes.txt"));
  ASSERT_TRUE((*file)->append(bytesOf("hello ")));
  ASSERT_TRUE((*file)->append(bytesOf("world")));
  EXPECT_EQ((*file)->written(), 11u);
  // Two appends must give the digest of the joined 11 bytes: it runs over the stream, not over
  // each piece.
  EXPECT_EQ(digest::to_hex((*file)->digest()),
            digest::to_hex(digest::sha256(bytesOf("hello world"))));
  ASSERT_TRUE((*file)->publish());
  // The object is dropped before counting, so the single entry left shows that no working file
  // remains beside the published one.
  file.value().reset();
  EXPECT_EQ(contentOf(fs::path(folder.path()) / "notes.txt"), "hello world");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ReceivedFile, NeverReplacesAnExistingFile) {
  test_support::TempFolder folder;
  const fs::path target = fs::path(folder.path()) / "notes.txt";
  writeFile(target, "mine");
  auto refused = host::ReceivedFile::create(folder.path(), "notes.txt");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), host::TransferError::exists);

  // Taken while the bytes were arriving: the link fails, the other file stays.
  fs::remove(target);
  auto file = host::ReceivedFile::create(folder.path(), "notes.txt");
  ASSERT_TRUE(file);
  ASSERT_TRUE((*file)->append(bytesOf("theirs")));
  // The name was free at create and is taken now, so only publish itself can notice.
  writeFile(target, "mine");
  const auto published = (*file)->publish();
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error(), host::TransferError::exists);
  file.value().reset();
  EXPECT_EQ(contentOf(target), "mine");
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ReceivedFile, RefusesBadFoldersAndNamesAndLeavesNothingWhenDropped) {
  test_support::TempFolder folder;
  writeFile(fs::path(folder.path()) / "plain", "x");
  // Following the link would report that nothing exists there. The refusal shows that the
  // directory entry itself counts as taken.
  fs::create_symlink("/nonexistent", fs::path(folder.path()) / "dangling");
  const struct {
    std::string dir;
    std::string name;
    host::TransferError error;
  } cases[] = {
      {folder.path(), "../escape", host::TransferError::invalid},
      {folder.path(), "a/b", host::TransferError::invalid},
      {"relative", "a", host::TransferError::invalid},
      {folder.path() + "/missing", "a", host::TransferError::invalid},
      {folder.path() + "/plain", "a", host::TransferError::invalid},
      {folder.path(), "dangling", host::TransferError::exists},
  };
  for (const auto& c : cases) {
    const auto file = host::ReceivedFile::create(c.dir, c.name);
    ASSERT_FALSE(file) << c.dir << " " << c.name;
    EXPECT_EQ(file.error(), c.error) << c.dir << " " << c.name;
  }
  {
    // Leaving this block destroys the file without publish, which must remove the bytes already
    // written.
    auto file = host::ReceivedFile::create(folder.path(), "partial");
    ASSERT_TRUE(file);
    ASSERT_TRUE((*file)->append(bytesOf("half")));
  }
  // The two entries are "plain" and "dangling", both made by the test.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 2);
  EXPECT_FALSE(fs::exists(fs::path(folder.path()) / "../escape"));
}

}  // namespace
