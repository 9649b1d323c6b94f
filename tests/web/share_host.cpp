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
// Run: web_share_host LIBORVIX_WINDOWS WIDTHxHEIGHT
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <xcb/xcb.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base64/base64.h"
#include "host/temp_folder.h"
#include "host/xvfb_server.h"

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
  hosttest::TempFolder data;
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
