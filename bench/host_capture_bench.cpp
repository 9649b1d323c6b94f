// What host capture costs for what it delivers. The host (a monitor share's viewer server
// over loopback) runs in a process of its own on a private 1920 × 1080 Xvfb; this process
// is the viewer, asking for frames like the viewer screen does (a 40 ms gap after each
// reply) or as fast as it can, and the client that changes the screen: nothing, 1 % of it
// (one 192 × 108 rectangle) or all of it. For each case it reports the host's CPU time per
// delivered change and as a share of one core (all its threads, from /proc), the time
// from a change being on the screen to the reply that carries it, and the bytes of that
// reply. A change counts as delivered by the first reply after it that is not "same".
//
// Usage: host_capture_bench [seconds per case]   (default 3)
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "../tests/host/xvfb_server.h"
#include "host/viewer_server.h"
#include "host/x11/display.h"
#include "host/x11/monitors.h"
#include "host/x11_frame_source.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t kWidth = 1920, kHeight = 1080;
const std::string kToken(64, 'a');

// The host: serves the display's first monitor until its parent closes `hold`.
[[noreturn]] void runHost(const std::string& display, int portOut, int hold) {
  auto opened = host::x11::Display::open(display);
  if (!opened) _exit(2);
  auto monitors = host::x11::listMonitors(*opened.value());
  if (!monitors || monitors.value().empty()) _exit(2);
  auto source = host::X11FrameSource::monitor(monitors.value().front().key, display);
  if (!source) _exit(2);
  auto server = host::ViewerServer::start({.token = kToken, .maxViewers = 1}, *source);
  if (!server) _exit(2);
  const std::uint16_t port = server->port();
  if (write(portOut, &port, sizeof port) != sizeof port) _exit(2);
  char byte;
  while (read(hold, &byte, 1) > 0) {
  }
  server->stop();
  _exit(0);
}

// CPU time of every thread of `pid` so far, in nanoseconds.
std::uint64_t cpuNanos(pid_t pid) {
  std::uint64_t total = 0;
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  DIR* dir = opendir(tasks.c_str());
  if (dir == nullptr) return 0;
  while (const dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    std::ifstream in(tasks + "/" + e->d_name + "/schedstat");
    std::uint64_t ns = 0;
    if (in >> ns) total += ns;
  }
  closedir(dir);
  return total;
}

// The viewer's connection: one request line out, one reply line in.
class Viewer {
 public:
  explicit Viewer(std::uint16_t port) {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) fd_ = -1;
    const int one = 1;
    if (fd_ >= 0) setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  }
  ~Viewer() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  // Asks for the next frame; the reply's kind ("full", "patch", "same"; empty on failure).
  std::string next(std::string& reply) {
    std::string line = R"({"op":"live","base":)";
    line += seq_ ? std::to_string(seq_) : "null";
    line += R"(,"token":")" + kToken + "\"}\n";
    if (send(fd_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
      return {};
    }
    reply.clear();
    for (;;) {
      const auto end = buffer_.find('\n');
      if (end != std::string::npos) {
        reply.assign(buffer_, 0, end);
        buffer_.erase(0, end + 1);
        break;
      }
      char chunk[1 << 16];
      const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    const auto at = reply.find("\"seq\":");
    if (at == std::string::npos) return {};
    seq_ = std::strtoull(reply.c_str() + at + 6, nullptr, 10);
    const auto kind = reply.find("\"kind\":\"");
    if (kind == std::string::npos) return {};
    return reply.substr(kind + 8, reply.find('"', kind + 8) - kind - 8);
  }

 private:
  int fd_ = -1;
  std::uint64_t seq_ = 0;
  std::string buffer_;
};

// The client that changes the screen: each change copies an area from one of four
// screen-like pictures (text-like stripes on panels, each in other colours, so no two
// agree at any pixel) into the same place of the screen, in one request.
class Drawer {
 public:
  static constexpr std::uint32_t kPictures = 4;

  explicit Drawer(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    gc_ = xcb_generate_id(c_);
    xcb_create_gc(c_, gc_, root_, 0, nullptr);
    constexpr std::uint32_t kRows = 64;
    std::vector<std::uint32_t> strip(std::size_t{kWidth} * kRows);
    for (std::uint32_t k = 0; k < kPictures; ++k) {
      pictures_[k] = xcb_generate_id(c_);
      xcb_create_pixmap(c_, 24, pictures_[k], root_, kWidth, kHeight);
      for (std::uint32_t y0 = 0; y0 < kHeight; y0 += kRows) {
        for (std::uint32_t y = 0; y < kRows; ++y) {
          for (std::uint32_t x = 0; x < kWidth; ++x) {
            const std::uint32_t yy = y0 + y;
            const bool ink = (yy / 14) % 3 == 0 && ((x * 7 + yy * 3 + k * 5) % 11) < 4;
            const std::uint32_t panel = 0xB0B8C0u + ((x / 160 + yy / 120) % 4) * 0x080808u;
            strip[std::size_t{y} * kWidth + x] = (ink ? 0x202028u : panel) ^ (k * 0x241101u);
          }
        }
        xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pictures_[k], gc_, kWidth, kRows, 0,
                      static_cast<std::int16_t>(y0), 0, 24, kWidth * kRows * 4,
                      reinterpret_cast<const std::uint8_t*>(strip.data()));
      }
    }
    copy(0, 0, 0, kWidth, kHeight);
    sync();
  }
  ~Drawer() { xcb_disconnect(c_); }

  // Changes `width` × `height` pixels somewhere on the screen; returns once they show.
  void change(std::uint32_t width, std::uint32_t height) {
    ++n_;
    const std::uint32_t x = width == kWidth ? 0 : (n_ * 397) % (kWidth - width);
    const std::uint32_t y = height == kHeight ? 0 : (n_ * 211) % (kHeight - height);
    // The first picture is the background, so a change never puts it back.
    copy(1 + n_ % (kPictures - 1), x, y, width, height);
    sync();
  }

 private:
  void copy(std::uint32_t k, std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
    const auto sx = static_cast<std::int16_t>(x), sy = static_cast<std::int16_t>(y);
    xcb_copy_area(c_, pictures_[k], root_, gc_, sx, sy, sx, sy, static_cast<std::uint16_t>(w),
                  static_cast<std::uint16_t>(h));
  }
  void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

  xcb_connection_t* c_;
  xcb_window_t root_;
  xcb_gcontext_t gc_;
  xcb_pixmap_t pictures_[kPictures] = {};
  std::uint32_t n_ = 0;
};

struct Case {
  const char* name;
  std::uint32_t width = 0, height = 0;  // of each change; 0: a static screen
};

void run(const Case& k, bool paced, double seconds, pid_t hostPid, Viewer& viewer, Drawer& drawer) {
  using std::chrono::duration;
  const auto gap = paced ? std::chrono::milliseconds(40) : std::chrono::milliseconds(0);
  std::string reply;
  std::mt19937 random(7);
  std::vector<double> latencies;
  std::uint64_t bytes = 0, replies = 0, lost = 0;
  // Settle: a first reply, so the viewer holds a picture.
  viewer.next(reply);
  const auto start = Clock::now();
  const std::uint64_t cpu0 = cpuNanos(hostPid);
  auto lastReply = Clock::now();
  while (Clock::now() - start < duration<double>(seconds)) {
    if (k.width == 0) {
      std::this_thread::sleep_until(lastReply + gap);
      if (viewer.next(reply).empty()) return;
      ++replies;
      lastReply = Clock::now();
      continue;
    }
    // The change lands at a random moment of the gap before the next request.
    if (paced) {
      std::uniform_int_distribution<int> at(0, 39);
      std::this_thread::sleep_until(lastReply + std::chrono::milliseconds(at(random)));
    }
    drawer.change(k.width, k.height);
    const auto changed = Clock::now();
    bool delivered = false;
    while (!delivered && Clock::now() - changed < std::chrono::seconds(2)) {
      std::this_thread::sleep_until(lastReply + gap);
      const std::string kind = viewer.next(reply);
      if (kind.empty()) {
        std::fprintf(stderr, "no frame: %.200s\n", reply.c_str());
        return;
      }
      ++replies;
      lastReply = Clock::now();
      delivered = kind != "same";
    }
    if (!delivered) {
      ++lost;
      continue;
    }
    latencies.push_back(duration<double, std::milli>(lastReply - changed).count());
    bytes += reply.size();
  }
  const double wall = duration<double>(Clock::now() - start).count();
  const double cpuMs = static_cast<double>(cpuNanos(hostPid) - cpu0) / 1e6;
  if (k.width == 0) {
    std::printf("%-14s %-6s  replies %6llu  host CPU %6.3f ms/reply  %5.1f %% of a core\n", k.name,
                paced ? "40 ms" : "fast", static_cast<unsigned long long>(replies),
                cpuMs / static_cast<double>(std::max<std::uint64_t>(replies, 1)),
                100.0 * cpuMs / 1000.0 / wall);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const double n = static_cast<double>(std::max<std::size_t>(latencies.size(), 1));
  const double median = latencies.empty() ? 0 : latencies[latencies.size() / 2];
  std::printf(
      "%-14s %-6s  changes %5zu  host CPU %6.3f ms/change  %5.1f %% of a core  latency median "
      "%6.2f ms  bytes %9.0f /change\n",
      k.name, paced ? "40 ms" : "fast", latencies.size(), cpuMs / n, 100.0 * cpuMs / 1000.0 / wall,
      median, static_cast<double>(bytes) / n);
  if (lost > 0) std::printf("  %llu changes never shown\n", static_cast<unsigned long long>(lost));
}

}  // namespace

int main(int argc, char** argv) {
  // Other benchmarks' flags (the bench script passes them to every one) are not ours.
  const double seconds = argc > 1 && argv[1][0] != '-' ? std::atof(argv[1]) : 3.0;
  hosttest::XvfbServer xvfb("1920x1080x24");
  if (xvfb.display().empty()) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  int portPipe[2], holdPipe[2];
  if (pipe(portPipe) != 0 || pipe(holdPipe) != 0) return 1;
  const pid_t hostPid = fork();
  if (hostPid == 0) {
    close(portPipe[0]);
    close(holdPipe[1]);
    runHost(xvfb.display(), portPipe[1], holdPipe[0]);
  }
  close(portPipe[1]);
  close(holdPipe[0]);
  std::uint16_t port = 0;
  if (read(portPipe[0], &port, sizeof port) != sizeof port) {
    std::fprintf(stderr, "the host did not start\n");
    return 1;
  }
  {
    Drawer drawer(xvfb.display());
    Viewer viewer(port);
    if (!viewer.ok()) return 1;
    std::printf("host capture, 1920 x 1080, %.0f s a case\n", seconds);
    const Case cases[] = {
        {"static", 0, 0}, {"1 % changing", 192, 108}, {"whole screen", kWidth, kHeight}};
    for (const Case& k : cases) {
      for (const bool paced : {true, false}) run(k, paced, seconds, hostPid, viewer, drawer);
    }
  }
  close(holdPipe[1]);
  int status = 0;
  waitpid(hostPid, &status, 0);
  return 0;
}
