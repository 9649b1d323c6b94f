// No heap block that held a request's bytes is given back to the allocator unwiped while
// nativeRequest runs: this program's operator delete looks into every freed block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

#include "app/sharing/local_request.h"
#include "fake_host.h"

namespace {

constexpr std::string_view kSecret = "secret-Passwort-1234";
bool g_watch = false;
int g_leaks = 0;

struct alignas(std::max_align_t) Header {
  std::size_t size;
};

}  // namespace

void* operator new(std::size_t size) {
  auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (header == nullptr) throw std::bad_alloc();
  header->size = size;
  return header + 1;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  auto* header = static_cast<Header*>(block) - 1;
  if (g_watch) {
    const std::string_view bytes(static_cast<const char*>(block), header->size);
    if (bytes.find(kSecret) != std::string_view::npos) ++g_leaks;
  }
  std::free(header);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

TEST(NativeRequestWipe, LeavesNoCopyOfAPasswordBehind) {
  sharingtest::FakeHost host;
  nlohmann::ordered_json args;
  args["port"] = 21118;
  args["password"] = std::string(kSecret);
  // The members are long enough that a growing text buffer would move at least once.
  args["startup"] = {{"ip", std::string(600, '1')}, {"control", true}};
  g_watch = true;
  auto reply = sharing::nativeRequest(host, sharing::RequestEntry::settings, "save", args);
  g_watch = false;
  ASSERT_TRUE(reply.ok());
  ASSERT_EQ(host.requests().size(), 1u);
  EXPECT_NE(host.requests()[0].find(kSecret), std::string::npos);
  EXPECT_EQ(g_leaks, 0);
}

}  // namespace
