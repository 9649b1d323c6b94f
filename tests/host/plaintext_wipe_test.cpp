// No copy of a password outlives its use on the host: this program replaces the heap
// (operator new and OpenSSL's allocator), looks into every block given back while a login
// or a settings save runs, and into every block still held afterwards.
#include <gtest/gtest.h>
#include <openssl/crypto.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "host/login_gate.h"
#include "host/password_hash.h"
#include "host/share_settings.h"
#include "host/viewer_server.h"
#include "support/temp_folder.h"

namespace {

constexpr std::string_view kSecret = "secret-Passwort-1234";

// Every block of the heap, held in one list so that the live ones can be searched too.
struct alignas(std::max_align_t) Header {
  std::size_t size;
  Header* prev;
  Header* next;
};

std::atomic_flag g_lock = ATOMIC_FLAG_INIT;
Header g_live{0, &g_live, &g_live};
bool g_watch = false;
int g_freed_with_secret = 0;

struct Locked {
  Locked() {
    while (g_lock.test_and_set(std::memory_order_acquire)) {
    }
  }
  ~Locked() { g_lock.clear(std::memory_order_release); }
};

bool holdsSecret(const Header* h) {
  return std::string_view(reinterpret_cast<const char*>(h + 1), h->size).find(kSecret) !=
         std::string_view::npos;
}

void* take(std::size_t size) {
  auto* h = static_cast<Header*>(std::malloc(sizeof(Header) + size));
  if (h == nullptr) return nullptr;
  h->size = size;
  const Locked lock;
  h->next = g_live.next;
  h->prev = &g_live;
  g_live.next->prev = h;
  g_live.next = h;
  return h + 1;
}

void give(void* block) {
  if (block == nullptr) return;
  Header* h = static_cast<Header*>(block) - 1;
  {
    const Locked lock;
    h->prev->next = h->next;
    h->next->prev = h->prev;
    if (g_watch && holdsSecret(h)) ++g_freed_with_secret;
  }
  std::free(h);
}

// Blocks held now that hold the secret.
int liveWithSecret() {
  const Locked lock;
  int count = 0;
  for (const Header* h = g_live.next; h != &g_live; h = h->next) count += holdsSecret(h) ? 1 : 0;
  return count;
}

void* cryptoMalloc(std::size_t size, const char*, int) { return take(size); }
void* cryptoRealloc(void* block, std::size_t size, const char*, int) {
  if (block == nullptr) return take(size);
  if (size == 0) {
    give(block);
    return nullptr;
  }
  void* moved = take(size);
  if (moved == nullptr) return nullptr;
  std::memcpy(moved, block, std::min(size, (static_cast<Header*>(block) - 1)->size));
  give(block);
  return moved;
}
void cryptoFree(void* block, const char*, int) { give(block); }

// Before OpenSSL allocates anything.
bool g_crypto_hooked = false;
__attribute__((constructor(101))) void hookCrypto() {
  g_crypto_hooked = CRYPTO_set_mem_functions(cryptoMalloc, cryptoRealloc, cryptoFree) == 1;
}

}  // namespace

void* operator new(std::size_t size) {
  void* block = take(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void operator delete(void* block) noexcept { give(block); }
void operator delete(void* block, std::size_t) noexcept { give(block); }

namespace {

// The login request line in a file of `folder`, for loginFromOutside.
std::string loginRequestFile(const std::string& folder) {
  const std::string request = folder + "/login.json";
  std::ofstream out(request);
  out << R"({"op":"login","password":")" << kSecret << "\"}\n";
  return request;
}

// A login from another process (so its own copies of the line are not this one's), with
// the request line in the file `request`: the reply line the share gave.
std::string loginFromOutside(std::uint16_t port, const std::string& request) {
  const std::string command = "openssl s_client -quiet -connect 127.0.0.1:" + std::to_string(port) +
                              " -alpn orvix-hd3 < " + request + " 2>/dev/null";
  std::string reply;
  if (FILE* out = ::popen(command.c_str(), "r")) {
    char chunk[512];
    while (std::fgets(chunk, sizeof chunk, out) != nullptr) reply += chunk;
    ::pclose(out);
  }
  return reply;
}

struct Gray final : host::FrameSource {
  host::CaptureFailure capture(host::Captured& out) override {
    out.width = 8;
    out.height = 8;
    out.rgb.assign(8 * 8 * 3, 90);
    out.side = {9, "Gray", 0, 0, "[]", {}};
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
};

TEST(PlaintextWipe, ALoginLeavesNoCopyOfThePassword) {
  ASSERT_TRUE(g_crypto_hooked);
  test_support::TempFolder folder;
  const std::optional<std::string> hash = host::hashPassword(kSecret);
  ASSERT_TRUE(hash);
  Gray source;
  auto gate = std::make_shared<host::LoginGate>([&hash] { return hash; });
  const std::string token = host::newToken();
  auto server = host::ViewerServer::start({.token = token, .secure = true, .login = gate}, source);
  ASSERT_TRUE(server);
  const std::string request = loginRequestFile(folder.path());
  g_watch = true;
  const std::string reply = loginFromOutside(server->port(), request);
  server.reset();  // every connection of it has ended and given back its buffers
  g_watch = false;
  EXPECT_EQ(nlohmann::json::parse(reply).value("token", ""), token) << reply;
  EXPECT_EQ(g_freed_with_secret, 0);
  EXPECT_EQ(liveWithSecret(), 0);
}

TEST(PlaintextWipe, ASettingsSaveLeavesNoCopyOfThePassword) {
  test_support::TempFolder folder;
  // The request in static storage, as the caller's buffer would be: only the reader's
  // copies are on this heap.
  static constexpr char kRequest[] =
      R"({"op":"save","port":21118,"autoPort":true,"password":"secret-Passwort-1234"})";
  g_freed_with_secret = 0;
  g_watch = true;
  const std::string reply = host::answerSettingsRequest(kRequest, folder.path(), {});
  g_watch = false;
  EXPECT_EQ(nlohmann::json::parse(reply).value("ok", false), true) << reply;
  EXPECT_EQ(g_freed_with_secret, 0);
  EXPECT_EQ(liveWithSecret(), 0);
}

}  // namespace
