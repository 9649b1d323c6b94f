// The sharing side of the browser tests: a private Xvfb whose monitor the real host library
// (loaded from the program folder, the page beside it in web/) shares on 127.0.0.1 with its
// LAN listener. It prints one JSON line: the X display, the browser link, the certificate's
// SHA-256 pin as the invitation gives it, and the base64 SHA-256 of the certificate's
// public key (what a browser is told to pin), taken from the listener's own handshake and
// checked against the invitation's pin. Then it answers commands on standard input, one a
// line, with one line each:
//   fill X Y W H RRGGBB   fills a rectangle of the screen ("ok")
//   screen                the screen's RGB bytes in base64
//   stop                  host_stop ("ok")
//   quit                  ends
// and, for the browser benchmark (bench/web_browser.sh):
//   mark X Y W H I        fills a rectangle with the colour of change I (red I & 255, green
//                         I >> 8, blue 90); answers the wall-clock time in milliseconds once
//                         the X server has drawn it
//   desktop N MS X Y W H  the desktop viewer's figures on the same share, as JSON: N changes
//                         of the rectangle 150 to 250 ms apart, each timed from the screen to
//                         the decoded picture, then changes every 16 ms for MS milliseconds,
//                         counting the decoded pictures that show a new one per second. The
//                         viewer is the line protocol over TLS ("orvix-hd3") at the viewer
//                         screen's pacing (40 ms from one request's start to the next),
//                         decoding with liborvix_web.so from the same folder.
// Run: web_share_host LIBORVIX_WINDOWS WIDTHxHEIGHT
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "base64/base64.h"
#include "host/xvfb_server.h"
#include "support/temp_folder.h"

namespace {

using Free = void (*)(char*);

std::string hex(const unsigned char* bytes, unsigned n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < n; ++i) {
    out.push_back(kHex[bytes[i] >> 4]);
    out.push_back(kHex[bytes[i] & 15]);
  }
  return out;
}

// The listener's certificate: the SHA-256 of its DER bytes (hex) and of its public key's
// DER bytes (base64).
bool certificateOf(std::uint16_t port, std::string& pin, std::string& spki) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
  SSL* ssl = SSL_new(ctx);
  static const unsigned char kAlpn[] = "\x08http/1.1";
  SSL_set_alpn_protos(ssl, kAlpn, sizeof kAlpn - 1);
  bool ok = false;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0) {
    SSL_set_fd(ssl, fd);
    if (SSL_connect(ssl) == 1) {
      X509* cert = SSL_get1_peer_certificate(ssl);
      unsigned char md[EVP_MAX_MD_SIZE];
      unsigned int n = 0;
      unsigned char* der = nullptr;
      int len = i2d_X509(cert, &der);
      EVP_Digest(der, static_cast<std::size_t>(len), md, &n, EVP_sha256(), nullptr);
      OPENSSL_free(der);
      pin = hex(md, n);
      der = nullptr;
      len = i2d_PUBKEY(X509_get0_pubkey(cert), &der);
      EVP_Digest(der, static_cast<std::size_t>(len), md, &n, EVP_sha256(), nullptr);
      OPENSSL_free(der);
      spki = base64::encode({md, n});
      X509_free(cert);
      ok = true;
    }
  }
  SSL_free(ssl);
  SSL_CTX_free(ctx);
  ::close(fd);
  return ok;
}

double wallMs() {
  return std::chrono::duration<double, std::milli>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Fills a rectangle of the root window with the colour of change `index`.
void fillChange(xcb_connection_t* x, xcb_window_t root, xcb_gcontext_t gc, const int r[4],
                std::uint32_t index) {
  const std::uint32_t pixel = ((index & 255) << 16) | (((index >> 8) & 255) << 8) | 90;
  xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &pixel);
  const xcb_rectangle_t rect{static_cast<std::int16_t>(r[0]), static_cast<std::int16_t>(r[1]),
                             static_cast<std::uint16_t>(r[2]), static_cast<std::uint16_t>(r[3])};
  xcb_poly_fill_rectangle(x, root, gc, 1, &rect);
  std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
}

// The desktop viewer's side of the benchmark: frame requests over TLS, each reply decoded
// by liborvix_web.so, the probe pixel (the rectangle's centre) read from its picture.
class DesktopViewer {
 public:
  DesktopViewer(std::uint16_t port, std::string token, void* web)
      : token_(std::move(token)), web_(web) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ctx_ = SSL_CTX_new(TLS_client_method());
    ssl_ = SSL_new(ctx_);
    static const unsigned char kAlpn[] = "\x09orvix-hd3";
    SSL_set_alpn_protos(ssl_, kAlpn, sizeof kAlpn - 1);
    ok_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
          SSL_set_fd(ssl_, fd_) == 1 && SSL_connect(ssl_) == 1;
  }
  ~DesktopViewer() {
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ::close(fd_);
  }
  // One frame: the change index its probe pixel shows, or -1 when it failed.
  long frame(int px, int py) {
    std::string request = R"({"op":"live","base":)" + (seq_ ? std::to_string(*seq_) : "null") +
                          R"(,"token":")" + token_ + "\"}\n";
    if (!ok_ || SSL_write(ssl_, request.data(), static_cast<int>(request.size())) <= 0) return -1;
    std::string reply;
    for (;;) {
      const std::size_t at = reply.size();
      reply.resize(at + 65536);
      const int n = SSL_read(ssl_, reply.data() + at, 65536);
      if (n <= 0) return -1;
      reply.resize(at + static_cast<std::size_t>(n));
      if (reply.back() == '\n') break;
    }
    reply.pop_back();
    using Prepare = std::uint8_t* (*)(std::size_t);
    auto* into = reinterpret_cast<Prepare>(dlsym(web_, "prepare"))(reply.size());
    if (into == nullptr) return -1;
    std::memcpy(into, reply.data(), reply.size());
    if (reinterpret_cast<std::uint32_t (*)()>(dlsym(web_, "decode"))() != 1) return -1;
    const auto* text = reinterpret_cast<const char*>(
        reinterpret_cast<const std::uint8_t* (*)()>(dlsym(web_, "metadata"))());
    const std::size_t len = reinterpret_cast<std::size_t (*)()>(dlsym(web_, "metadata_len"))();
    const nlohmann::json meta = nlohmann::json::parse(std::string_view(text, len), nullptr, false);
    if (!meta.is_object()) return -1;
    seq_ = meta["seq"].get<std::uint64_t>();
    const std::size_t width = meta["width"].get<std::size_t>();
    const std::uint8_t* pixels =
        reinterpret_cast<const std::uint8_t* (*)()>(dlsym(web_, "pixels"))();
    const std::uint8_t* p =
        pixels + (static_cast<std::size_t>(py) * width + static_cast<std::size_t>(px)) * 4;
    return p[2] == 90 ? static_cast<long>(p[0] | (p[1] << 8)) : 0;
  }

 private:
  std::string token_;
  void* web_;
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool ok_ = false;
  std::optional<std::uint64_t> seq_;
};

// Runs the desktop viewer at the viewer screen's pacing while `changes` are made; returns
// for each change index the wall time its picture was decoded.
nlohmann::json desktopFigures(std::uint16_t port, const std::string& token, void* web,
                              xcb_connection_t* x, xcb_window_t root, xcb_gcontext_t gc,
                              const int rect[4], int count, int fpsMs) {
  DesktopViewer viewer(port, token, web);
  const int px = rect[0] + rect[2] / 2, py = rect[1] + rect[3] / 2;
  std::mutex mutex;
  std::vector<std::pair<long, double>> shown;  // change index, wall time decoded
  std::atomic<bool> running{true};
  std::thread poll([&] {
    long last = -2;
    while (running) {
      const auto started = std::chrono::steady_clock::now();
      const long index = viewer.frame(px, py);
      if (index < 0) break;
      if (index != last) {
        last = index;
        std::lock_guard lock(mutex);
        shown.emplace_back(index, wallMs());
      }
      std::this_thread::sleep_until(started + std::chrono::milliseconds(40));
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::mt19937 random(7);
  std::vector<double> made(static_cast<std::size_t>(count) + 1, 0);
  std::uint32_t index = 1000;
  for (int i = 1; i <= count; ++i) {
    fillChange(x, root, gc, rect, index + static_cast<std::uint32_t>(i));
    made[static_cast<std::size_t>(i)] = wallMs();
    std::this_thread::sleep_for(std::chrono::milliseconds(150 + random() % 100));
  }
  std::vector<double> latency;
  {
    std::lock_guard lock(mutex);
    for (const auto& [shownIndex, at] : shown) {
      const long i = shownIndex - static_cast<long>(index);
      if (i >= 1 && i <= count) latency.push_back(at - made[static_cast<std::size_t>(i)]);
    }
  }
  // Continuous change for the pictures per second.
  std::size_t before = 0;
  {
    std::lock_guard lock(mutex);
    before = shown.size();
  }
  const double from = wallMs();
  std::uint32_t next = 5000;
  while (wallMs() - from < fpsMs) {
    fillChange(x, root, gc, rect, next++);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  std::size_t during = 0;
  {
    std::lock_guard lock(mutex);
    during = shown.size() - before;
  }
  running = false;
  poll.join();
  std::sort(latency.begin(), latency.end());
  const auto at = [&](double q) {
    return latency.empty()
               ? 0.0
               : latency[static_cast<std::size_t>(q * static_cast<double>(latency.size() - 1))];
  };
  return {{"changes", count},
          {"seen", latency.size()},
          {"latencyMedianMs", at(0.5)},
          {"latencyP95Ms", at(0.95)},
          {"picturesPerSecond", static_cast<double>(during) * 1000.0 / fpsMs}};
}

int fail(const std::string& why) {
  std::cerr << "web_share_host: " << why << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return fail("usage: web_share_host LIBORVIX_WINDOWS WIDTHxHEIGHT");
  std::signal(SIGPIPE, SIG_IGN);
  hosttest::XvfbServer xvfb(std::string(argv[2]) + "x24");
  if (xvfb.display().empty()) return fail("Xvfb did not start");
  test_support::TempFolder data;
  ::setenv("DISPLAY", xvfb.display().c_str(), 1);
  ::setenv("XDG_DATA_HOME", data.path().c_str(), 1);
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) return fail(dlerror());
  const auto entry = [lib](const char* name) { return dlsym(lib, name); };
  const auto answer = [&](char* text) {
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    reinterpret_cast<Free>(entry("host_free"))(text);
    return reply;
  };
  const nlohmann::json monitors = answer(reinterpret_cast<char* (*)()>(entry("host_monitors"))());
  const std::uint64_t key = monitors["monitors"][0]["key"];
  const auto startMonitor =
      reinterpret_cast<char* (*)(std::uint64_t, std::uint32_t)>(entry("host_start_monitor"));
  if (answer(startMonitor(key, 0))["ok"] != true) return fail("the share did not start");
  const nlohmann::json lan =
      answer(reinterpret_cast<char* (*)(std::uint32_t)>(entry("host_direct"))(0x7F000001));
  if (lan["ok"] != true) return fail("the LAN listener did not start: " + lan.dump());
  const std::string uri = lan["uri"];
  std::smatch parts;
  if (!std::regex_match(uri, parts,
                        std::regex("orvix\\+tls://(127\\.0\\.0\\.1:[0-9]+)#([0-9a-f]{64})\\.("
                                   "[0-9a-f]{64})"))) {
    return fail("unexpected invitation");
  }
  const std::string authority = parts[1];
  const auto port = static_cast<std::uint16_t>(std::stoi(authority.substr(10)));
  std::string pin;
  std::string spki;
  if (!certificateOf(port, pin, spki) || pin != parts[2].str()) {
    return fail("the listener's certificate is not the invitation's");
  }
  // The browser link as the sharing page builds it.
  const nlohmann::json hello = {{"display", xvfb.display()},
                                {"link", "https://" + authority + "/#web=" + parts[3].str()},
                                {"pin", pin},
                                {"spki", spki}};
  std::cout << hello.dump() << std::endl;

  xcb_connection_t* x = xcb_connect(xvfb.display().c_str(), nullptr);
  if (xcb_connection_has_error(x) != 0) return fail("no X connection");
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
  const xcb_gcontext_t gc = xcb_generate_id(x);
  xcb_create_gc(x, gc, screen->root, 0, nullptr);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string op;
    in >> op;
    if (op == "fill") {
      int rx = 0, ry = 0, w = 0, h = 0;
      std::string color;
      in >> rx >> ry >> w >> h >> color;
      const std::uint32_t pixel = static_cast<std::uint32_t>(std::stoul(color, nullptr, 16));
      xcb_change_gc(x, gc, XCB_GC_FOREGROUND, &pixel);
      const xcb_rectangle_t r{static_cast<std::int16_t>(rx), static_cast<std::int16_t>(ry),
                              static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
      xcb_poly_fill_rectangle(x, screen->root, gc, 1, &r);
      std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
      std::cout << "ok" << std::endl;
    } else if (op == "screen") {
      const std::uint16_t w = screen->width_in_pixels, h = screen->height_in_pixels;
      xcb_get_image_reply_t* image = xcb_get_image_reply(
          x, xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, w, h, ~0u), nullptr);
      std::vector<std::uint8_t> rgb;
      if (image != nullptr) {
        const std::uint8_t* bgrx = xcb_get_image_data(image);
        rgb.reserve(std::size_t{w} * h * 3);
        for (std::size_t i = 0; i < std::size_t{w} * h; ++i) {
          rgb.push_back(bgrx[i * 4 + 2]);
          rgb.push_back(bgrx[i * 4 + 1]);
          rgb.push_back(bgrx[i * 4]);
        }
        std::free(image);
      }
      std::cout << base64::encode(rgb) << std::endl;
    } else if (op == "mark") {
      int r[4] = {};
      std::uint32_t index = 0;
      in >> r[0] >> r[1] >> r[2] >> r[3] >> index;
      fillChange(x, screen->root, gc, r, index);
      std::cout << std::fixed << wallMs() << std::endl;
    } else if (op == "desktop") {
      int count = 0, ms = 0, r[4] = {};
      in >> count >> ms >> r[0] >> r[1] >> r[2] >> r[3];
      const std::filesystem::path web =
          std::filesystem::path(argv[1]).parent_path() / "liborvix_web.so";
      void* decoder = dlopen(web.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (decoder == nullptr) return fail(dlerror());
      std::cout
          << desktopFigures(port, parts[3].str(), decoder, x, screen->root, gc, r, count, ms).dump()
          << std::endl;
    } else if (op == "stop") {
      reinterpret_cast<void (*)()>(entry("host_stop"))();
      std::cout << "ok" << std::endl;
    } else if (op == "quit") {
      break;
    }
  }
  reinterpret_cast<void (*)()>(entry("host_stop"))();
  xcb_disconnect(x);
  ::unsetenv("XDG_DATA_HOME");
  return 0;
}
