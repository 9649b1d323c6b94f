// Hostile peers against the share's listeners: silent, slow and half-open connections take
// no viewer's place, are cut off by their deadlines, and are capped per listener and per
// peer address, so real viewers are served and the library keeps its descriptors; the
// TLS side serves only its own protocols and AEAD suites.
#include <arpa/inet.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/net/endpoint.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "host/ai_server.h"
#include "host/file_invite.h"
#include "host/file_sender.h"
#include "host/host_replies.h"
#include "host/viewer_server.h"
#include "support/temp_folder.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class Gray final : public host::FrameSource {
 public:
  host::CaptureFailure capture(host::Captured& out) override {
    out.width = 32;
    out.height = 16;
    out.rgb.assign(std::size_t{32} * 16 * 3, 128);
    out.side = {9, "Gray", 0, 0, "[]", {}};
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
};

constexpr std::uint32_t kViewerAddress = 0x7F000001;  // 127.0.0.1: the real viewers
constexpr std::uint32_t kSilentAddress = 0x7F000002;  // 127.0.0.2
constexpr std::uint32_t kSlowAddress = 0x7F000003;    // 127.0.0.3

// A TCP connection from `from` (a loopback address) to 127.0.0.1:`port`; -1 on failure.
int dialFrom(std::uint32_t from, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(from);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(kViewerAddress);
  to.sin_port = htons(port);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  return fd;
}

// Whether the server ended the connection (end of stream or reset) within `limit`; bytes
// it sent are skipped.
bool endedWithin(int fd, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(left.count(), 0))) <= 0) return false;
    char bytes[4096];
    const ssize_t n = ::recv(fd, bytes, sizeof bytes, MSG_DONTWAIT);
    if (n <= 0) return n == 0 || (errno != EAGAIN && errno != EINTR);
  }
}

// A peer that closed after the handshake must not end this program on a write.
const bool kPipesIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

// A raw TLS client on one socket, offering `protocols` (none: no ALPN) and, with `tls12`,
// only TLS 1.2 with `suites`.
struct RawTls {
  RawTls(int socket, const std::vector<std::string>& protocols, const char* suites = nullptr)
      : fd(socket) {
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    if (suites != nullptr) {
      SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION);
      SSL_CTX_set_cipher_list(ctx, suites);
    }
    std::string wire;
    for (const std::string& p : protocols) wire += static_cast<char>(p.size()) + p;
    if (!wire.empty()) {
      SSL_CTX_set_alpn_protos(ctx, reinterpret_cast<const unsigned char*>(wire.data()),
                              static_cast<unsigned>(wire.size()));
    }
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    shook = SSL_connect(ssl) == 1;
    ERR_clear_error();
  }
  ~RawTls() {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    if (fd >= 0) ::close(fd);
  }
  bool send(const std::string& text) {
    return SSL_write(ssl, text.data(), static_cast<int>(text.size())) > 0;
  }
  // One reply line, or empty when the connection ended first.
  std::string line() {
    std::string got;
    char c = 0;
    while (SSL_read(ssl, &c, 1) == 1) {
      if (c == '\n') return got;
      got.push_back(c);
    }
    return {};
  }
  int fd;
  SSL_CTX* ctx = nullptr;
  SSL* ssl = nullptr;
  bool shook = false;
};

std::unique_ptr<viewer::OrvixClient> viewerOf(const std::string& uri) {
  testhost::ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  connection::setEndpoint(QString::fromStdString(uri));
  return std::make_unique<viewer::OrvixClient>();
}

bool viewed(viewer::OrvixClient& client) {
  auto frame = testhost::run(client.next());
  if (!frame.ok()) ADD_FAILURE() << frame.error().text();
  return frame.ok();
}

struct Share {
  explicit Share(host::ViewerServerOptions options = {}) {
    testhost::ensureApp();
    options.token = token;
    options.secure = true;
    server = host::ViewerServer::start(options, source);
  }
  std::string invitation() const {
    return "orvix+tls://127.0.0.1:" + std::to_string(server->port()) + "#" + server->pin() + "." +
           token;
  }
  Gray source;
  std::string token = host::newToken();
  std::unique_ptr<host::ViewerServer> server;
};

TEST(ConnectionLimits, SilentAndSlowPeersTakeNoViewersPlace) {
  host::ViewerServerOptions options;
  options.maxViewers = 4;
  Share share(options);
  ASSERT_TRUE(share.server);
  // Four that shook hands and say nothing, four that send a request a byte at a time:
  // before, these eight held every place a viewer (and its lane) could take.
  std::vector<std::unique_ptr<RawTls>> held;
  for (int i = 0; i < 8; ++i) {
    held.push_back(std::make_unique<RawTls>(
        dialFrom(i < 4 ? kSilentAddress : kSlowAddress, share.server->port()),
        std::vector<std::string>{"orvix-hd3"}));
    ASSERT_TRUE(held.back()->shook) << i;
    if (i >= 4) held.back()->send(R"({"op":"li)");
  }
  std::vector<std::unique_ptr<viewer::OrvixClient>> viewers;
  for (int i = 0; i < 4; ++i) {
    viewers.push_back(viewerOf(share.invitation()));
    EXPECT_TRUE(viewed(*viewers.back())) << i;
  }
  EXPECT_EQ(share.server->viewers(), 4);
}

TEST(ConnectionLimits, SilenceAndSlowBytesAreCutOffByTheirDeadlines) {
  host::ViewerServerOptions options;
  options.firstRequest = 300ms;
  options.idle = 600ms;
  Share share(options);
  ASSERT_TRUE(share.server);
  const std::uint16_t port = share.server->port();

  // Silent after the handshake; silent before it (a half-open TCP connection).
  RawTls silent(dialFrom(kSilentAddress, port), {"orvix-hd3"});
  ASSERT_TRUE(silent.shook);
  EXPECT_TRUE(endedWithin(silent.fd, 5s));

  // A first request a byte every 50 ms, never whole before its deadline.
  RawTls slow(dialFrom(kSlowAddress, port), {"orvix-hd3"});
  ASSERT_TRUE(slow.shook);
  const std::string request = R"({"op":"live","base":null,"token":")" + share.token + "\"}\n";
  const auto start = Clock::now();
  bool cut = false;
  for (std::size_t i = 0; i + 1 < request.size() && Clock::now() - start < 10s; ++i) {
    if (!slow.send(request.substr(i, 1))) {
      cut = true;
      break;
    }
    if (endedWithin(slow.fd, 50ms)) {
      cut = true;
      break;
    }
  }
  EXPECT_TRUE(cut);

  // A viewer that has been served and then says nothing is dropped after `idle`.
  RawTls quiet(dialFrom(kViewerAddress, port), {"orvix-hd3"});
  ASSERT_TRUE(quiet.shook);
  ASSERT_TRUE(quiet.send(request));
  EXPECT_FALSE(quiet.line().empty());
  EXPECT_TRUE(endedWithin(quiet.fd, 5s));
}

// This process's open descriptors.
int openDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dir != nullptr && ::readdir(dir) != nullptr) ++count;
  if (dir != nullptr) ::closedir(dir);
  return count;
}

// Holds `count` half-open connections from one address to `port`; the listener keeps no
// more than its cap of them and closes the rest at once.
void expectHalfOpenCapped(std::uint16_t port, int count) {
  const int before = openDescriptors();
  std::vector<int> fds;
  for (int i = 0; i < count; ++i) {
    const int fd = dialFrom(kSilentAddress, port);
    ASSERT_GE(fd, 0) << i;
    fds.push_back(fd);
  }
  const host::ListenLimits limits;
  std::vector<bool> over(fds.size(), false);
  int ended = 0;
  // At once: well before the 10 s a handshake may take.
  for (const auto until = Clock::now() + 5s;
       ended < count - limits.pendingPerPeer && Clock::now() < until;
       std::this_thread::sleep_for(20ms)) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!over[i] && endedWithin(fds[i], 0ms)) {
        over[i] = true;
        ++ended;
      }
    }
  }
  EXPECT_GE(ended, count - limits.pendingPerPeer);
  // The listener's side: its cap, and a few for the process's own work meanwhile.
  EXPECT_LE(openDescriptors() - before - count, limits.pendingPerPeer + 4);
  for (const int fd : fds) ::close(fd);
}

TEST(ConnectionLimits, HalfOpenConnectionsAreCappedAndTheHostKeepsWorking) {
  hosttest::XvfbServer display;
  ASSERT_FALSE(display.display().empty());
  Share share;
  ASSERT_TRUE(share.server);
  expectHalfOpenCapped(share.server->port(), 1000);

  // Again, held while a real viewer is served and the library lists the windows.
  std::vector<int> held;
  for (int i = 0; i < 1000; ++i) held.push_back(dialFrom(kSilentAddress, share.server->port()));
  auto viewer = viewerOf(share.invitation());
  EXPECT_TRUE(viewed(*viewer));
  const auto listed = nlohmann::json::parse(host::windowsReply(display.display()));
  EXPECT_EQ(listed.value("ok", false), true) << listed.dump();
  for (const int fd : held) ::close(fd);
}

TEST(ConnectionLimits, TheAiListenerAndTheFileSenderAreCappedToo) {
  Gray source;
  auto ai = host::AiServer::start({.token = host::newToken()}, source);
  ASSERT_TRUE(ai);
  expectHalfOpenCapped(ai->port(), 200);

  test_support::TempFolder folder;
  const std::string path = folder.path() + "/notes.txt";
  std::ofstream(path) << "some notes";
  auto sender = host::FileSender::start(path, kViewerAddress, false);
  ASSERT_TRUE(sender);
  const auto invite = host::parseFileInvite(sender.value()->status().invite);
  ASSERT_TRUE(invite);
  expectHalfOpenCapped(invite->port, 200);
}

TEST(ConnectionLimits, EachListenerServesOnlyItsOwnProtocolsAndAeadSuites) {
  ASSERT_TRUE(kPipesIgnored);
  Share share;
  ASSERT_TRUE(share.server);
  Gray source;
  auto ai = host::AiServer::start({.token = host::newToken()}, source);
  ASSERT_TRUE(ai);
  struct Case {
    const char* what;
    std::uint16_t port;
    std::vector<std::string> protocols;
    const char* suites;
    bool served;
  };
  const Case cases[] = {
      {"viewer, its own", share.server->port(), {"orvix-hd1"}, nullptr, true},
      {"viewer, no ALPN", share.server->port(), {}, nullptr, false},
      {"viewer, a browser's", share.server->port(), {"http/1.1"}, nullptr, false},
      {"viewer, the AI's", share.server->port(), {"orvix-ai1"}, nullptr, false},
      {"viewer, TLS 1.2 AEAD",
       share.server->port(),
       {"orvix-hd3"},
       "ECDHE-ECDSA-AES128-GCM-SHA256",
       true},
      {"viewer, TLS 1.2 CBC",
       share.server->port(),
       {"orvix-hd3"},
       "ECDHE-ECDSA-AES128-SHA256",
       false},
      {"AI, its own", ai->port(), {"orvix-ai1"}, nullptr, true},
      {"AI, a viewer's", ai->port(), {"orvix-hd1"}, nullptr, false},
      {"AI, no ALPN", ai->port(), {}, nullptr, false},
      {"AI, TLS 1.2 CBC", ai->port(), {"orvix-ai1"}, "ECDHE-ECDSA-AES256-SHA384", false},
  };
  for (const Case& c : cases) {
    RawTls client(dialFrom(kViewerAddress, c.port), c.protocols, c.suites);
    // Served: a request gets an answer (a refusal of the request is an answer too).
    const bool served = client.shook && client.send("{}\n") && !client.line().empty();
    EXPECT_EQ(served, c.served) << c.what;
  }
}

}  // namespace
