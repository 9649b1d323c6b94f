// The share's connection side as a user and an attacker see it: a LAN share's start
// (share, LAN listener, one-time password) and its restart on the same port right after a
// viewer was served; a real viewer's time to its first frame while 8 idle and 1,000
// half-open connections are held; and a soak of viewer sessions with the process's
// resident memory and descriptors at its start and end (ORVIX_SOAK_SECONDS, default 20).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QCoro/QCoroTask>

#include "../tests/support/temp_folder.h"
#include "app/net/endpoint.h"
#include "app/viewer/client.h"
#include "host/local_share.h"
#include "host/private_file.h"
#include "host/share_settings.h"
#include "host/viewer_server.h"

namespace {

using Clock = std::chrono::steady_clock;

void ensureApp() {
  static int argc = 1;
  static char name[] = "host_connections_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
}

// A 320 x 200 picture that changes a little on every capture, as a desktop does.
class Moving final : public host::FrameSource {
 public:
  host::CaptureFailure capture(host::Captured& out) override {
    out.width = 320;
    out.height = 200;
    out.rgb.assign(std::size_t{320} * 200 * 3, 180);
    const std::size_t at = (tick_++ * 97) % (320 * 200);
    for (std::size_t i = 0; i < 200 && at + i < 320 * 200; ++i) out.rgb[(at + i) * 3] = 20;
    out.side = {9, "Moving", 0, 0, "[]", {}};
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }

 private:
  std::size_t tick_ = 0;
};

// A fresh viewer client of `uri` that took `frames` frames; none when one was refused.
std::unique_ptr<viewer::OrvixClient> served(const std::string& uri, int frames = 1) {
  ensureApp();
  connection::setEndpoint(QString::fromStdString(uri));
  auto client = std::make_unique<viewer::OrvixClient>();
  for (int i = 0; i < frames; ++i) {
    bool ok = false;
    QCoro::waitFor(client->next().then([&](auto frame) { ok = frame.ok(); }));
    if (!ok) return nullptr;
  }
  return client;
}

bool firstFrame(const std::string& uri, int frames = 1) { return served(uri, frames) != nullptr; }

// A data folder of the bench's own, with the LAN port fixed or automatic.
struct DataHome {
  explicit DataHome(bool autoPort) {
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
    const nlohmann::json save = {
        {"op", "save"}, {"port", 21000 + ::getpid() % 4000}, {"autoPort", autoPort}};
    host::answerSettingsRequest(save.dump(), host::libraryDataFolder(), {});
  }
  ~DataHome() {
    host::LocalShare::instance().stop();
    ::unsetenv("XDG_DATA_HOME");
  }
  test_support::TempFolder folder;
};

std::uint16_t portOf(const std::string& uri) {
  const auto colon = uri.rfind(':', uri.find('#'));
  return static_cast<std::uint16_t>(std::stoi(uri.substr(colon + 1)));
}

// Share start as the share flow runs it once the user pressed the button: the share, its
// LAN listener, and the access state with a fresh one-time password.
std::optional<std::string> startLan() {
  auto& share = host::LocalShare::instance();
  if (!share.start(std::make_unique<Moving>(), false).ok()) return std::nullopt;
  auto uri = share.direct(host::TcpListener::kLoopback);
  if (!uri.ok() || !share.access(0).ok()) return std::nullopt;
  return uri.value();
}

void BM_ShareStart(benchmark::State& state) {
  DataHome home(false);
  for (auto _ : state) {
    if (!startLan()) {
      state.SkipWithError("share did not start");
      return;
    }
    state.PauseTiming();
    host::LocalShare::instance().stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ShareStart)->Unit(benchmark::kMillisecond);

// Restart right after a viewer was served and the share's end closed its connection, the
// viewer still there (this side's end of it then in TIME-WAIT); arg 0 a fixed port, 1
// automatic. same_port: the restarts that
// got the port back.
void BM_ShareRestartSamePort(benchmark::State& state) {
  DataHome home(state.range(0) == 1);
  auto first = startLan();
  if (!first) {
    state.SkipWithError("share did not start");
    return;
  }
  const std::uint16_t port = portOf(*first);
  double restarts = 0, same = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto viewer = served(*first);
    if (!viewer) {
      state.SkipWithError("viewer not served");
      return;
    }
    host::LocalShare::instance().stop();
    state.ResumeTiming();
    auto again = startLan();
    if (!again) {
      state.SkipWithError("restart failed (port_in_use)");
      return;
    }
    restarts += 1;
    if (portOf(*again) == port) same += 1;
    first = again;
  }
  state.counters["same_port"] = restarts > 0 ? same / restarts : 0;
}
BENCHMARK(BM_ShareRestartSamePort)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A TCP connection from `from` (a loopback address) to 127.0.0.1:`port`.
int dialFrom(std::uint32_t from, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_addr.s_addr = htonl(from);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(0x7F000001);
  to.sin_port = htons(port);
  ::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local);
  ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
  return fd;
}

// A TLS connection that shook hands and then sends `text` (perhaps nothing) and no more.
struct IdleTls {
  IdleTls(std::uint32_t from, std::uint16_t port, const std::string& text) {
    ctx = SSL_CTX_new(TLS_client_method());
    SSL_CTX_set_verify(ctx, SSL_VERIFY_NONE, nullptr);
    static const unsigned char kAlpn[] = "\x09orvix-hd3";
    SSL_CTX_set_alpn_protos(ctx, kAlpn, sizeof kAlpn - 1);
    fd = dialFrom(from, port);
    ssl = SSL_new(ctx);
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1 && !text.empty()) {
      SSL_write(ssl, text.data(), static_cast<int>(text.size()));
    }
  }
  ~IdleTls() {
    SSL_free(ssl);
    SSL_CTX_free(ctx);
    ::close(fd);
  }
  SSL_CTX* ctx;
  SSL* ssl;
  int fd;
};

void BM_FirstFrameUnderSiege(benchmark::State& state) {
  Moving source;
  const std::string token = host::newToken();
  host::ViewerServerOptions options;
  options.token = token;
  options.secure = true;
  auto server = host::ViewerServer::start(options, source);
  const std::string uri =
      "orvix+tls://127.0.0.1:" + std::to_string(server->port()) + "#" + server->pin() + "." + token;
  // Four silent after their handshake, four in the middle of a request.
  std::vector<std::unique_ptr<IdleTls>> idle;
  for (int i = 0; i < 8; ++i) {
    idle.push_back(std::make_unique<IdleTls>(0x7F000002 + static_cast<std::uint32_t>(i % 2),
                                             server->port(), i < 4 ? "" : R"({"op":"li)"));
  }
  std::vector<int> halfOpen;
  for (int i = 0; i < 1000; ++i) halfOpen.push_back(dialFrom(0x7F000004, server->port()));
  for (auto _ : state) {
    if (!firstFrame(uri)) {
      state.SkipWithError("viewer refused (busy)");
      break;
    }
  }
  for (const int fd : halfOpen) ::close(fd);
}
BENCHMARK(BM_FirstFrameUnderSiege)->Unit(benchmark::kMillisecond)->UseRealTime();

long residentKiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int openDescriptors() {
  int count = 0;
  DIR* dir = ::opendir("/proc/self/fd");
  while (dir != nullptr && ::readdir(dir) != nullptr) ++count;
  if (dir != nullptr) ::closedir(dir);
  return count;
}

// Viewer sessions of 5 frames one after another for the soak's time.
void BM_Soak(benchmark::State& state) {
  const char* seconds = std::getenv("ORVIX_SOAK_SECONDS");
  const auto length = std::chrono::seconds(seconds != nullptr ? std::atoi(seconds) : 20);
  DataHome home(false);
  auto uri = startLan();
  if (!uri) {
    state.SkipWithError("share did not start");
    return;
  }
  ensureApp();
  firstFrame(*uri);  // the first session's one-time costs out of the figures
  const long rssStart = residentKiB();
  const int fdsStart = openDescriptors();
  double sessions = 0, frames = 0;
  for (auto _ : state) {
    for (const auto until = Clock::now() + length; Clock::now() < until;) {
      if (!firstFrame(*uri, 5)) {
        state.SkipWithError("session failed");
        return;
      }
      sessions += 1;
      frames += 5;
    }
  }
  state.counters["sessions"] = sessions;
  state.counters["frames"] = frames;
  state.counters["rss_start_KiB"] = static_cast<double>(rssStart);
  state.counters["rss_end_KiB"] = static_cast<double>(residentKiB());
  state.counters["fds_start"] = fdsStart;
  state.counters["fds_end"] = openDescriptors();
}
BENCHMARK(BM_Soak)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
