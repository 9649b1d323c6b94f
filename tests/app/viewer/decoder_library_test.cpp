// Where the decoder library is loaded from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/net/print_errors.h"
#include "app/viewer/decoder_library.h"

namespace {

class LibraryPath : public ::testing::Test {
 protected:
  void TearDown() override { ::unsetenv("ORVIX_LIB"); }
};

TEST_F(LibraryPath, IsAlwaysAFile) {
  const std::string beside = viewer::executableDir() + "/liborvix_web.so";
  struct Case {
    const char* value;  // nullptr: unset
    std::string path;
  };
  const Case cases[] = {
      {nullptr, beside},
      {"", beside},
      {"liborvix_web.so", "./liborvix_web.so"},
      {"libc.so.6", "./libc.so.6"},
      {"lib/x.so", "lib/x.so"},
      {"/opt/x.so", "/opt/x.so"},
  };
  for (const Case& c : cases) {
    if (c.value) {
      ::setenv("ORVIX_LIB", c.value, 1);
    } else {
      ::unsetenv("ORVIX_LIB");
    }
    EXPECT_EQ(viewer::libraryPath(), c.path) << (c.value ? c.value : "(unset)");
  }
  // A bare system library name is not searched for: it is a file here, and missing.
  ::setenv("ORVIX_LIB", "libc.so.6", 1);
  const auto opened = viewer::openLibrary();
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error().kind, connection::ErrorKind::other);
  EXPECT_EQ(opened.error().code, connection::ErrorCode::library_unavailable);
}

}  // namespace
