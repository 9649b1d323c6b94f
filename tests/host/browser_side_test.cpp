// The LAN listener's browser side against hostile clients: the real host library, loaded
// with dlopen, shares a private Xvfb and listens on 127.0.0.1 (host_direct); raw TLS
// clients that negotiate "http/1.1" send good, malformed, oversized, pipelined,
// half-closed and slow requests. The idle rules run against a ViewerServer of short
// deadlines.
#include <dlfcn.h>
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
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/viewer_server.h"
#include "host/web_assets.h"
#include "support/temp_folder.h"
#include "xvfb_server.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Runs before main. Some tests write to connections the server may already have closed, and the
// default action of SIGPIPE would end the whole test program instead of failing one write.
const bool kPipesIgnored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;

struct Response {
  int status = 0;                              // 0: the connection ended before a whole response
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// A raw TLS client on 127.0.0.1:port offering `protocols`.
class Client {
 public:
  // A failed connect or handshake does not throw; it leaves shook_ false, and the test checks
  // that. By default "h2" is offered first, so the server has to pass over it to settle on
  // "http/1.1".
  explicit Client(std::uint16_t port, std::vector<std::string> protocols = {"h2", "http/1.1"}) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ctx_ = SSL_CTX_new(TLS_client_method());
    std::string wire;
    // ALPN takes each name behind one byte with its length: the default list becomes 2, "h2", 8,
    // "http/1.1", 12 bytes in all.
    for (const std::string& p : protocols) wire += static_cast<char>(p.size()) + p;
    if (!wire.empty()) {
      SSL_CTX_set_alpn_protos(ctx_, reinterpret_cast<const unsigned char*>(wire.data()),
                              static_cast<unsigned>(wire.size()));
    }
    ssl_ = SSL_new(ctx_);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) return;
    SSL_set_fd(ssl_, fd_);
    shook_ = SSL_connect(ssl_) == 1;
    // A failed handshake leaves entries in this thread's OpenSSL error queue, where they could be
    // taken for errors of a later connection.
    ERR_clear_error();
  }
  ~Client() {
    // There is no SSL_shutdown, so the server sees the connection drop without a TLS close.
    // SSL_set_fd does not hand over the socket, which is why it is closed separately.
    SSL_free(ssl_);
    SSL_CTX_free(ctx_);
    ::close(fd_);
  }
  bool shook() const { return shook_; }
  std::string protocol() const {
    const unsigned char* data = nullptr;
    unsigned int len = 0;
    SSL_get0_alpn_selected(ssl_, &data, &len);
    // The name is not zero-terminated, so its length is needed; no agreed protocol gives an empty
    // string.
    return data == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(data), len);
  }
  bool send(const std::string& bytes) {
    // The socket blocks and partial writes are not enabled, so a positive result means that all
    // the bytes were written. After a failed handshake nothing is sent.
    return shook_ && SSL_write(ssl_, bytes.data(), static_cast<int>(bytes.size())) > 0;
  }
  // Ends the client's sending side without a TLS close: a half-closed connection.
  void halfClose() { ::shutdown(fd_, SHUT_WR); }

  // The next response (Content-Length framing), status 0 when the stream ended first.
  Response read() {
    // Bytes beyond this response stay in buffer_ for the next call, which is how two pipelined
    // answers are read one after the other.
    Response r;
    std::size_t headEnd = std::string::npos;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!fill()) return r;
    }
    const std::string head = buffer_.substr(0, headEnd);
    buffer_.erase(0, headEnd + 4);
    std::smatch m;
    // A head without a proper status line also gives status 0. The match points into head, which
    // has to live until the status is read at the end.
    if (!std::regex_search(head, m, std::regex("^HTTP/1\\.1 ([0-9]{3}) "))) return r;
    std::size_t at = head.find("\r\n");
    while (at != std::string::npos) {
      const std::size_t next = head.find("\r\n", at + 2);
      // On the last line next is npos; the count is then larger than what is left, and substr
      // stops at the end of the head.
      const std::string line = head.substr(at + 2, next - at - 2);
      const std::size_t colon = line.find(": ");
      std::string name = line.substr(0, colon);
      for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      r.headers[name] = line.substr(colon + 2);
      at = next;
    }
    // Each response has to carry Content-Length: without it stoul gets an empty string and throws,
    // which fails the test.
    const std::size_t length = std::stoul(r.headers["content-length"]);
    while (buffer_.size() < length) {
      if (!fill()) return r;
    }
    r.body = buffer_.substr(0, length);
    buffer_.erase(0, length);
    // Set last, so a body that was cut short still reports status 0, although its headers are
    // filled in.
    r.status = std::stoi(m[1]);
    return r;
  }
  // Whether the server ended the connection within `limit` (bytes sent meanwhile are kept).
  bool endsWithin(std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      // Bytes OpenSSL has already decrypted do not show up in poll, so they are asked for first.
      // Waiting in steps of 50 ms keeps the time limit in view.
      if (SSL_pending(ssl_) == 0 && ::poll(&p, 1, 50) <= 0) continue;
      // Data alone does not count as an end; the loop goes on until a read fails or the time is
      // up.
      if (!fill()) return true;
    }
    return false;
  }

 private:
  // Blocks until data comes. A TLS close, a dropped connection and an error all give false, and
  // the buffer holds the largest TLS record.
  bool fill() {
    char bytes[16384];
    const int n = SSL_read(ssl_, bytes, sizeof bytes);
    if (n <= 0) return false;
    buffer_.append(bytes, static_cast<std::size_t>(n));
    return true;
  }
  int fd_ = -1;
  SSL_CTX* ctx_ = nullptr;
  SSL* ssl_ = nullptr;
  bool shook_ = false;
  std::string buffer_;
};

// `extra` holds whole header lines, each with its own line end; the last line end here closes the
// head.
std::string get(const std::string& path, const std::string& extra = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

// An empty token leaves the header out altogether. `extra` comes after the regular headers, so a
// test can add a second X-Orvix line.
std::string post(const std::string& token, const std::string& body, const std::string& extra = "") {
  std::string head = "POST /frame HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  if (!token.empty()) head += "X-Orvix: " + token + "\r\n";
  return head + "Content-Type: application/json; charset=utf-8\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

// The base goes in as bare JSON, so callers pass "null" for a full frame or a number as text:
// live("1") gives {"op":"live","base":1}.
std::string live(const std::string& base) { return R"({"op":"live","base":)" + base + "}"; }

// A file that cannot be opened reads as empty, which the asset test takes as a reason to skip it.
std::string fileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Text = char* (*)();
using Free = void (*)(char*);

// The host library sharing a private Xvfb's monitor, with its LAN listener on 127.0.0.1.
class SharedScreen {
 public:
  // Each step that fails returns early and leaves port at 0, so the tests check the port before
  // anything else. The display and the data folder are set in the environment before the library
  // is loaded.
  SharedScreen() {
    if (xvfb_.display().empty()) return;
    ::setenv("DISPLAY", xvfb_.display().c_str(), 1);
    ::setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    // RTLD_LOCAL keeps the library's symbols from being offered to libraries loaded later; its
    // functions are looked up by name through entry().
    handle_ = dlopen(ORVIX_WINDOWS_PATH, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) return;
    const std::uint64_t key = call("host_monitors")["monitors"][0]["key"];
    using StartMonitor = char* (*)(std::uint64_t, std::uint32_t);
    using Direct = char* (*)(std::uint32_t);
    if (answer(entry<StartMonitor>("host_start_monitor")(key, 0))["ok"] != true) return;
    // The address is a plain number with the first octet on top: 0x7F000001 is 127.0.0.1.
    const nlohmann::json lan = answer(entry<Direct>("host_direct")(0x7F000001));
    if (lan["ok"] != true) return;
    const std::string uri = lan["uri"];
    std::smatch parts;
    // The address carries two runs of 64 hex digits after the port. The second is the token that
    // requests send as X-Orvix. The match points into uri, so uri has to outlive it.
    if (!std::regex_match(uri, parts,
                          std::regex("orvix\\+tls://127\\.0\\.0\\.1:([0-9]+)#([0-9a-f]{64})\\."
                                     "([0-9a-f]{64})"))) {
      return;
    }
    port = static_cast<std::uint16_t>(std::stoi(parts[1]));
    token = parts[3];
  }
  ~SharedScreen() {
    // Runs while the X server and the data folder still exist, since members are destroyed after
    // this body. A test may have stopped the share already, so this can be a second stop.
    if (handle_ != nullptr) stop();
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("DISPLAY");
  }
  void stop() { entry<void (*)()>("host_stop")(); }
  int viewers() { return access()["viewers"]; }
  nlohmann::json access() {
    return answer(entry<char* (*)(std::uint32_t)>("host_access")(0xFFFFFFFF));
  }

  std::uint16_t port = 0;
  std::string token;

 private:
  template <class F>
  F entry(const char* name) const {
    // dlsym knows no types, so F has to match the function's real signature.
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  nlohmann::json answer(char* text) const {
    // Parsing without exceptions means that malformed text is still freed on the next line. The
    // library allocated the text, so its own host_free takes it back.
    nlohmann::json reply = nlohmann::json::parse(text, nullptr, false);
    entry<Free>("host_free")(text);
    return reply;
  }
  nlohmann::json call(const char* name) const { return answer(entry<Text>(name)()); }

  hosttest::XvfbServer xvfb_{"320x240x24"};
  test_support::TempFolder data_;
  void* handle_ = nullptr;
};

TEST(BrowserSide, ServesThePageItsAssetsAndFrames) {
  SharedScreen share;
  ASSERT_NE(share.port, 0);
  Client browser(share.port);
  ASSERT_TRUE(browser.shook());
  EXPECT_EQ(browser.protocol(), "http/1.1");

  const std::string web = std::string(ORVIX_WEB_FOLDER);
  const struct {
    const char* path;
    const char* file;
    const char* type;
  } assets[] = {
      {"/", "index.html", "text/html; charset=utf-8"},
      {"/viewer.css", "viewer.css", "text/css; charset=utf-8"},
      {"/viewer.mjs", "viewer.mjs", "text/javascript; charset=utf-8"},
      {"/viewer_logic.mjs", "viewer_logic.mjs", "text/javascript; charset=utf-8"},
      {"/orvix_decoder.mjs", "orvix_decoder.mjs", "text/javascript; charset=utf-8"},
      {"/icon.svg", "icon.svg", "image/svg+xml"},
      {"/orvix_web.wasm", "orvix_web.wasm", "application/wasm"},
  };
  // All the files come over one connection, so this also shows that it stays open between
  // requests.
  for (const auto& asset : assets) {
    const std::string file = fileText(web + "/" + asset.file);
    if (file.empty()) continue;  // a build without the WebAssembly decoder
    ASSERT_TRUE(browser.send(get(asset.path))) << asset.path;
    const Response r = browser.read();
    ASSERT_EQ(r.status, 200) << asset.path;
    EXPECT_EQ(r.headers.at("content-type"), asset.type) << asset.path;
    EXPECT_EQ(r.body, file) << asset.path;
    EXPECT_EQ(r.headers.at("cache-control"), "no-store");
    EXPECT_EQ(r.headers.at("x-content-type-options"), "nosniff");
    EXPECT_EQ(r.headers.at("referrer-policy"), "no-referrer");
    EXPECT_NE(r.headers.at("content-security-policy").find("frame-ancestors 'none'"),
              std::string::npos);
  }

  // Frames on the same connection: a full one, then one on its base.
  ASSERT_TRUE(browser.send(post(share.token, live("null"))));
  const Response full = browser.read();
  ASSERT_EQ(full.status, 200);
  EXPECT_EQ(full.headers.at("content-type"), "application/json");
  // Without a base the first frame has to be a full one, and its size is that of the private X
  // screen.
  EXPECT_EQ(full.body.rfind(R"({"ok":true,"video":{"seq":1,"size":[320,240],"kind":"full")", 0), 0u)
      << full.body.substr(0, 80);
  EXPECT_NE(full.body.find(R"("desktop":true)"), std::string::npos);
  EXPECT_EQ(full.body.find(R"("control":true)"), std::string::npos);  // view only
  EXPECT_EQ(full.body.find("inputLane"), std::string::npos);
  // The token must not be repeated in a reply.
  EXPECT_EQ(full.body.find(share.token), std::string::npos);
  EXPECT_EQ(share.viewers(), 1);

  // Pipelined: two requests in one write are answered in order.
  ASSERT_TRUE(browser.send(post(share.token, live("1")) + get("/icon.svg")));
  const Response next = browser.read();
  ASSERT_EQ(next.status, 200);
  EXPECT_EQ(next.body.rfind(R"({"ok":true,"video":{"seq":2,)", 0), 0u) << next.body.substr(0, 80);
  EXPECT_EQ(next.body.find(R"("kind":"full")"), std::string::npos);
  EXPECT_EQ(browser.read().headers.at("content-type"), "image/svg+xml");

  // A request asking to close is answered, then the connection ends.
  ASSERT_TRUE(browser.send(get("/", "Connection: close\r\n")));
  EXPECT_EQ(browser.read().status, 200);
  EXPECT_TRUE(browser.endsWithin(5s));

  // Viewers of the line protocol are served on the same port as before.
  Client viewer(share.port, {"orvix-hd3", "orvix-hd2", "orvix-hd1"});
  ASSERT_TRUE(viewer.shook());
  EXPECT_EQ(viewer.protocol(), "orvix-hd3");
}

TEST(BrowserSide, RefusesHostileRequestsAndEndsTheirConnections) {
  SharedScreen share;
  ASSERT_NE(share.port, 0);
  const std::string& token = share.token;
  std::string wrong = token;
  // Same length as the real token and different in one digit, so it is refused for its value.
  // Another case covers a wrong length.
  wrong[0] = wrong[0] == '0' ? '1' : '0';
  // Each row breaks one rule and names the status for it. "two tokens" is refused even though both
  // are right, and so is input sent with a valid token.
  const struct {
    const char* name;
    std::string bytes;
    int status;
  } cases[] = {
      {"no request line", "\r\n\r\n", 400},
      {"garbage", "hello there\r\n\r\n", 400},
      {"lone line feeds", "GET / HTTP/1.1\nHost: h\n\n\r\n\r\n", 400},
      {"unknown path", get("/etc/passwd"), 404},
      {"path climbing", get("/../index.html"), 404},
      {"query", get("/?web=" + token), 400},
      {"unknown method", "DELETE / HTTP/1.1\r\nHost: h\r\n\r\n", 405},
      {"GET on the frame path", get("/frame"), 405},
      {"old version", "GET / HTTP/1.0\r\nHost: h\r\n\r\n", 505},
      {"no Host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"oversized header", get("/", "X-Long: " + std::string(9000, 'a') + "\r\n"), 431},
      {"chunked body",
       "POST /frame HTTP/1.1\r\nHost: h\r\nX-Orvix: " + token +
           "\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       501},
      {"no length", "POST /frame HTTP/1.1\r\nHost: h\r\nX-Orvix: " + token + "\r\n\r\n", 411},
      {"body too large", post(token, std::string(5000, ' ')), 413},
      {"missing token", post("", live("null")), 401},
      {"wrong token", post(wrong, live("null")), 401},
      {"token of another length", post(token + "0", live("null")), 401},
      {"two tokens", post(token, live("null"), "X-Orvix: " + token + "\r\n"), 400},
      {"not a live request", post(token, R"({"op":"input","base":null})"), 400},
      {"input on a frame request",
       post(token, R"({"op":"live","base":null,"input":[{"kind":"move","x":1,"y":1}]})"), 400},
      {"not JSON", post(token, "live please"), 400},
  };
  for (const auto& c : cases) {
    // Every case needs a connection of its own, because the server ends it after the refusal.
    Client client(share.port);
    ASSERT_TRUE(client.shook()) << c.name;
    ASSERT_TRUE(client.send(c.bytes)) << c.name;
    const Response r = client.read();
    EXPECT_EQ(r.status, c.status) << c.name;
    // at() throws on a missing header, so its absence is compared as an empty string and reported
    // with the case's name.
    EXPECT_EQ(r.headers.count("connection") ? r.headers.at("connection") : "", "close") << c.name;
    EXPECT_EQ(r.body.find(token), std::string::npos) << c.name;
    if (c.status == 401) {
      // Missing, wrong and overlong tokens get the same body, so the answer does not tell which it
      // was.
      EXPECT_EQ(r.body, R"({"error":"unauthorized","ok":false})") << c.name;
    }
    EXPECT_TRUE(client.endsWithin(5s)) << c.name;
  }
  EXPECT_EQ(share.viewers(), 0);  // none of them took a viewer's place

  // A client offering neither an orvix protocol nor HTTP/1.1 is refused at the handshake.
  Client other(share.port, {"h2"});
  EXPECT_FALSE(other.shook());
}

TEST(BrowserSide, AnswersAHalfClosedClientAndCutsOffASlowOne) {
  SharedScreen share;
  ASSERT_NE(share.port, 0);
  Client half(share.port);
  ASSERT_TRUE(half.send(post(share.token, live("null"))));
  half.halfClose();
  // The request was complete before the sending side closed, so the server has to answer it
  // although it reads the end of the stream.
  const Response frame = half.read();
  EXPECT_EQ(frame.status, 200);
  EXPECT_EQ(frame.body.rfind(R"({"ok":true,"video")", 0), 0u);
  EXPECT_TRUE(half.endsWithin(5s));

  // A head that trickles in a byte a second is cut off by the deadline of a connection
  // that holds no viewer's place (ten seconds from its handshake) with 408.
  Client slow(share.port);
  ASSERT_TRUE(slow.shook());
  const auto started = Clock::now();
  const std::string request = get("/");
  std::optional<Response> answered;
  // The request has 35 bytes, so at one a second its head would take over half a minute, well past
  // the deadline. The loop stops at the first failed write, or after 25 seconds.
  for (char c : request) {
    if (!slow.send(std::string(1, c))) break;
    if (Clock::now() - started > 25s) break;
    std::this_thread::sleep_for(1s);
  }
  const Response cut = slow.read();
  EXPECT_EQ(cut.status, 408);
  EXPECT_LT(Clock::now() - started, 30s);
  EXPECT_TRUE(slow.endsWithin(5s));
}

TEST(BrowserSide, BrowsersCountTowardTheViewerLimitAndEndWithTheShare) {
  SharedScreen share;
  ASSERT_NE(share.port, 0);
  // Held by pointer, because a copied Client would close the same socket and free the same TLS
  // objects twice.
  std::vector<std::unique_ptr<Client>> browsers;
  // Four viewers fill the share, each on its own connection, and a place is taken with the first
  // frame request.
  for (int i = 0; i < 4; ++i) {
    browsers.push_back(std::make_unique<Client>(share.port));
    ASSERT_TRUE(browsers.back()->send(post(share.token, live("null"))));
    EXPECT_EQ(browsers.back()->read().status, 200) << i;
  }
  EXPECT_EQ(share.viewers(), 4);
  // Fetching the page takes no place; a fifth viewer is busy and its connection ends.
  Client page(share.port);
  ASSERT_TRUE(page.send(get("/")));
  EXPECT_EQ(page.read().status, 200);
  Client fifth(share.port);
  ASSERT_TRUE(fifth.send(post(share.token, live("null"))));
  const Response busy = fifth.read();
  // Being busy is told in the body under status 200, unlike a wrong token, which gets 401.
  EXPECT_EQ(busy.status, 200);
  EXPECT_EQ(busy.body, R"({"error":"busy","ok":false})");
  EXPECT_TRUE(fifth.endsWithin(5s));

  // A browser that leaves gives its place back.
  browsers.pop_back();
  // The server notices the closed connection in its own time, so the count is polled for about 4
  // seconds before it is checked.
  for (int i = 0; i < 200 && share.viewers() != 3; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(share.viewers(), 3);

  share.stop();
  for (auto& browser : browsers) EXPECT_TRUE(browser->endsWithin(5s));
  // This connection holds no viewer's place, yet the end of the share closes it as well.
  EXPECT_TRUE(page.endsWithin(5s));
}

// A gray picture for the ViewerServer of short deadlines.
class Gray final : public host::FrameSource {
 public:
  // The same picture at each call, 16 * 8 pixels of three bytes, so nothing in these frames
  // changes and only the deadlines are tested.
  host::CaptureFailure capture(host::Captured& out) override {
    out.width = 16;
    out.height = 8;
    out.rgb.assign(std::size_t{16} * 8 * 3, 90);
    out.side = {9, "Gray", 0, 0, "[]", {}};
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
};

TEST(BrowserSide, IdleBrowserConnectionsAreClosed) {
  // Declared before the server, which works on it, and so destroyed after it.
  Gray source;
  const std::string token = host::newToken();
  test_support::TempFolder empty;
  // 800 ms for a connection without a viewer's place and 600 ms of idleness for a viewer keep the
  // test short. The empty folder gives the server no page files.
  auto server = host::ViewerServer::start({.token = token,
                                           .secure = true,
                                           .firstRequest = 800ms,
                                           .web = host::WebAssets::load(empty.path()),
                                           .browserIdle = 600ms},
                                          source);
  ASSERT_TRUE(server);
  // A connection that only fetches pages keeps the deadline of its handshake; a missing
  // file is not found, and the listener goes on.
  Client pages(server->port());
  ASSERT_TRUE(pages.send(get("/icon.svg")));
  EXPECT_EQ(pages.read().status, 404);
  Client lister(server->port());
  const auto opened = Clock::now();
  EXPECT_TRUE(lister.endsWithin(5s));
  // The clock starts after the handshake, a little later than the server's deadline, so 700 ms
  // leaves some room below the 800.
  EXPECT_GE(Clock::now() - opened, 700ms);

  // A viewer's connection stays while it asks, and closes once it is idle.
  Client viewer(server->port());
  // The first request has no base; request i then builds on frame i, the one just received. The
  // pauses of 300 ms stay below the idle limit of 600 ms.
  for (int i = 0; i < 6; ++i) {
    ASSERT_TRUE(viewer.send(post(token, live(i == 0 ? "null" : std::to_string(i)))));
    EXPECT_EQ(viewer.read().status, 200) << i;
    std::this_thread::sleep_for(300ms);  // 1.8 s in all, past the first deadline
  }
  EXPECT_EQ(server->viewers(), 1);
  EXPECT_TRUE(viewer.endsWithin(5s));
  // The place may be given back slightly after the connection ends, so the count is polled here
  // too.
  for (int i = 0; i < 200 && server->viewers() != 0; ++i) std::this_thread::sleep_for(20ms);
  EXPECT_EQ(server->viewers(), 0);
}

}  // namespace
