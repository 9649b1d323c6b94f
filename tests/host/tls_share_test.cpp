// A share over TLS against the real viewer core: frames decode pixel for pixel behind the
// pinned certificate, a wrong pin is refused, and input entries on frame requests and on
// the input lane reach the sink at their screen positions only when the share grants
// control. The kept certificate: file modes, and the same pin across restarts.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <regex>
#include <thread>

#include <QImage>

#include "app/net/endpoint.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "host/cursor_value.h"
#include "host/local_share.h"
#include "host/tls_identity.h"
#include "host/tls_server.h"
#include "host/viewer_server.h"
#include "recording_sink.h"
#include "support/temp_folder.h"
#include "tls_viewer.h"

namespace {

using connection::ErrorCode;
using nlohmann::ordered_json;

// A desktop of known pixels at (100, 50) on the screen.
class Desktop final : public host::FrameSource {
 public:
  // The bytes run 0, 2, 4, 7, 9, 11 and so on, cut to eight bits. A row is 480 bytes, which moves
  // the pattern on by 1120, or 96 after the cut, so neighbouring rows differ and a picture shifted
  // by a row or with swapped channels does not pass shows().
  explicit Desktop(bool desktop = true) : desktop_(desktop) {
    rgb.resize(std::size_t{kWidth} * kHeight * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 7 / 3);
  }
  host::CaptureFailure capture(host::Captured& out) override {
    out.rgb = rgb;
    out.width = kWidth;
    out.height = kHeight;
    // The 100 and 50 are the picture's origin on the screen. Input positions are relative to the
    // picture, so the tests expect the sink to get x + 100 and y + 50.
    out.side = {7, "Desktop", 100, 50, "[]", {}};
    out.desktop = desktop_;
    // A 2 × 1 pointer: opaque red, then half-transparent premultiplied green.
    const std::uint32_t argb[] = {0xFFFF0000u, 0x80008000u};
    // Two by one pixels with the hot spot at 1, 0. The second pixel's green is 0x80 under alpha
    // 0x80; with straight alpha that becomes 128 * 255 / 128 = 255, which is what the first test
    // expects from the viewer.
    out.cursor = host::cursorValue(2, 1, 1, 0, argb);
    out.cursorSerial = 3;
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
  static constexpr std::uint32_t kWidth = 160;
  static constexpr std::uint32_t kHeight = 90;
  std::vector<std::uint8_t> rgb;

 private:
  bool desktop_;
};

// Compares red, green and blue exactly and leaves alpha out. The size is checked first because the
// index below is computed from Desktop's width and would run past rgb for a larger image.
bool shows(const QImage& image, const std::vector<std::uint8_t>& rgb) {
  if (image.width() != int{Desktop::kWidth} || image.height() != int{Desktop::kHeight})
    return false;
  // This format fixes the byte order in memory as red, green, blue, alpha, so the bytes can be
  // compared one by one whatever format the decoder chose.
  const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
  for (int y = 0; y < rgba.height(); ++y) {
    // Rows are fetched one at a time because a QImage may pad them, while rgb is packed: pixel
    // (159, 89) starts at (89 * 160 + 159) * 3 = 43197, the last three of its 43200 bytes.
    const uchar* line = rgba.constScanLine(y);
    for (int x = 0; x < rgba.width(); ++x) {
      const std::uint8_t* p =
          &rgb[(static_cast<std::size_t>(y) * Desktop::kWidth + static_cast<std::size_t>(x)) * 3];
      if (line[x * 4] != p[0] || line[x * 4 + 1] != p[1] || line[x * 4 + 2] != p[2]) return false;
    }
  }
  return true;
}

// The client takes no address of its own, so the endpoint has to be set before it is made. Nothing
// is requested from the share until the test calls next() or sendInput().
std::unique_ptr<viewer::OrvixClient> viewerOf(const std::string& uri) {
  testhost::ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  connection::setEndpoint(QString::fromStdString(uri));
  return std::make_unique<viewer::OrvixClient>();
}

// The part after # is the certificate pin, a dot and the token. AWrongPinIsRefused builds the same
// form with another pin.
std::string tlsUri(const host::ViewerServer& server, const std::string& token) {
  return "orvix+tls://127.0.0.1:" + std::to_string(server.port()) + "#" + server.pin() + "." +
         token;
}

// One entry in the picture's coordinates. A replayed click gives three lines in the sink: the
// move, button 1 down and button 1 up.
ordered_json click(int x, int y) {
  return {{"kind", "click"}, {"x", x}, {"y", y}, {"button", "left"}, {"count", 1}};
}

// This PC's clipboard as a test sees it.
class Clipboard final : public host::ShareClipboard {
 public:
  // The flag and the counter are atomic and the text has a mutex because the server may ask from
  // its own threads while the test changes them.
  bool offered() const override { return allowed; }
  std::optional<std::string> read() override {
    std::lock_guard lock(mutex);
    return text;
  }
  // Leaves the copy counter alone, so text stored this way, as when a viewer writes it, does not
  // count as a new copy made on this PC. copy() is the path that counts.
  bool set(std::string t) override {
    std::lock_guard lock(mutex);
    text = std::move(t);
    return true;
  }
  std::uint64_t copies() const override { return copied.load(); }
  // Another program copies `t`.
  void copy(std::string t) {
    set(std::move(t));
    // Raised after the text is stored, so a reader that sees the new count finds the new text and
    // not the one before it.
    ++copied;
  }
  std::atomic<bool> allowed{false};
  std::atomic<std::uint64_t> copied{0};
  std::mutex mutex;
  std::optional<std::string> text;
};

// A running share with everything it uses. The server is given pointers to the members and a
// reference to the source, so the object has to stay in place while the server lives. A failed
// start leaves server null, which the tests check first.
struct Served {
  // controlIdle is how long the controlling viewer may send no input before another can take over.
  // The idle test shortens it to 200 ms; the others keep ten seconds so that control does not
  // change hands midway.
  explicit Served(bool control, bool desktop = true,
                  std::chrono::milliseconds controlIdle = std::chrono::seconds(10))
      : source(desktop) {
    token = host::newToken();
    server = host::ViewerServer::start({.token = token,
                                        .secure = true,
                                        .control = control,
                                        .sink = &sink,
                                        .clipboard = &clip,
                                        .sound = &sound,
                                        .controlIdle = controlIdle},
                                       source);
  }
  Desktop source;
  hosttest::Recorder sink;
  Clipboard clip;
  host::ShareSound sound;
  std::string token;
  // Declared last and so destroyed first, while the source, sink, clipboard and sound it refers to
  // still exist.
  std::unique_ptr<host::ViewerServer> server;
};

TEST(TlsShare, FramesAndInputReachTheirPlaces) {
  Served share(true);
  ASSERT_TRUE(share.server);
  // A SHA-256 is 32 bytes, written here as 64 hex digits.
  EXPECT_EQ(share.server->pin().size(), 64u);
  auto client = viewerOf(tlsUri(*share.server, share.token));

  auto first = testhost::run(client->next());
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_EQ(first->kind, QStringLiteral("full"));
  EXPECT_TRUE(shows(first->image, share.source.rgb));
  EXPECT_TRUE(first->control);
  EXPECT_TRUE(first->desktop);
  EXPECT_TRUE(first->instant);
  EXPECT_TRUE(client->independentInput());
  // The pointer's shape, as blue, green, red, alpha bytes with straight alpha.
  ASSERT_TRUE(first->cursor);
  EXPECT_EQ(first->cursor->hotX(), 1);
  EXPECT_EQ(first->cursor->rgba(), (std::vector<std::uint8_t>{0, 0, 255, 255, 0, 255, 0, 128}));

  // On a frame request: replayed before the next picture, relative to the shared area.
  auto second = testhost::run(client->next({click(10, 20)}));
  ASSERT_TRUE(second.ok()) << second.error().text();
  EXPECT_EQ(second->inputOk, true);
  EXPECT_EQ(share.sink.take(),
            (std::vector<std::string>{"move 110,70", "button 1 down", "button 1 up"}));

  // On the lane: at once, for the frame on screen.
  auto sent = testhost::run(client->sendInput(second->seq, {click(159, 89)}));
  ASSERT_TRUE(sent.ok()) << sent.error().text();
  EXPECT_EQ(share.sink.take(),
            (std::vector<std::string>{"move 259,139", "button 1 down", "button 1 up"}));

  // A position outside the frame is refused and nothing happens.
  auto outside = testhost::run(client->sendInput(second->seq, {click(160, 0)}));
  EXPECT_FALSE(outside.ok());
  EXPECT_TRUE(share.sink.take().empty());
}

// Presses without a matching release, which lets the tests see who lets the button go. No button
// is named; the sink then records button 1.
ordered_json down(int x, int y) { return {{"kind", "down"}, {"x", x}, {"y", y}}; }

// Waits until the sink has recorded `line`; the lines up to it are taken.
bool sinkGets(hosttest::Recorder& sink, const std::string& line) {
  std::vector<std::string> seen;
  // Up to 500 rounds of 10 ms, so about five seconds before giving up. Needed where the server
  // acts on its own thread, such as after a viewer disconnects.
  for (int i = 0; i < 500; ++i) {
    // take() empties the sink, so the lines are gathered in seen across rounds. Lines that arrive
    // in the same batch after the wanted one are gone for the caller too.
    for (std::string& l : sink.take()) seen.push_back(std::move(l));
    if (std::find(seen.begin(), seen.end(), line) != seen.end()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// A second viewer beside the viewer core's (whose decoder is one per process): bare
// request lines, the replies read as text.
struct BareViewer {
  BareViewer(const host::ViewerServer& server, std::string t)
      : frames(server.port()), token(std::move(t)), port(server.port()) {}
  // A frame request with `input` (a JSON list, or none); the reply line.
  std::string next(const std::string& input = {}) {
    // The base is null until a reply has carried a sequence number; after that it names the last
    // frame received.
    std::string line = R"({"op":"live","base":)" + (seq ? std::to_string(seq) : "null");
    if (!input.empty()) line += R"(,"input":)" + input;
    // The token goes last because the host checks the order of the keys, not just their presence.
    line += R"(,"token":")" + token + "\"}\n";
    std::string reply = frames.ask(line);
    std::smatch m;
    // A reply without a seq or an inputLane leaves the earlier value in place, so a refused
    // request does not lose the viewer's position.
    if (std::regex_search(reply, m, std::regex(R"("seq":([0-9]+))"))) seq = std::stoull(m[1]);
    if (std::regex_search(reply, m, std::regex(R"re("inputLane":"([0-9a-f]{64})")re"))) lane = m[1];
    return reply;
  }
  // A lane request for the last frame; the reply line.
  std::string sendInput(const std::string& input) {
    // The lane has a TLS connection of its own, opened at the first use and kept. next() must have
    // run before, since it supplies both the lane token and the base.
    if (!laneLink) laneLink = std::make_unique<hosttest::TlsViewer>(port);
    return laneLink->ask(R"({"op":"input","token":")" + lane + R"(","base":)" +
                         std::to_string(seq) + R"(,"input":)" + input + "}\n");
  }
  // An empty reply from a broken connection also counts as not refused here, so a caller that
  // waits for acceptance has to check for an empty reply itself.
  static bool refused(const std::string& reply) {
    return reply.find(R"("inputOk":false)") != std::string::npos;
  }
  hosttest::TlsViewer frames;
  std::unique_ptr<hosttest::TlsViewer> laneLink;
  std::string token;
  std::uint16_t port;
  std::uint64_t seq = 0;
  std::string lane;
};

TEST(TlsShare, TheFirstViewerControlsAndNothingItPressedStaysDown) {
  Served share(true);
  ASSERT_TRUE(share.server);
  auto first = viewerOf(tlsUri(*share.server, share.token));
  ASSERT_TRUE(testhost::run(first->next()).ok());
  BareViewer second(*share.server, share.token);
  // This request carries no input, so it claims no control; it gives the second viewer its
  // sequence number and lane token for the steps below.
  ASSERT_FALSE(second.next().empty());
  ASSERT_EQ(second.lane.size(), 64u);

  // The first viewer's input holds control; the second one's is refused on both paths.
  auto pressed = testhost::run(first->next({down(5, 5)}));
  ASSERT_TRUE(pressed.ok()) << pressed.error().text();
  EXPECT_EQ(pressed->inputOk, true);
  EXPECT_EQ(share.sink.take(), (std::vector<std::string>{"move 105,55", "button 1 down"}));
  const std::string clickThere = R"([{"kind":"click","x":1,"y":1,"button":"left","count":1}])";
  // The two paths refuse differently: a frame request is still answered, with inputOk false, while
  // the lane replies with the error busy.
  EXPECT_TRUE(BareViewer::refused(second.next(clickThere)));
  EXPECT_EQ(second.sendInput(clickThere), R"({"error":"busy","ok":false})");
  EXPECT_TRUE(share.sink.take().empty());

  // It leaves with the button down: the button comes up, and control is free.
  first->close();
  // The disconnect is noticed on the server's side some time after close(), so this waits. The
  // next press would otherwise risk being answered with busy.
  EXPECT_TRUE(sinkGets(share.sink, "button 1 up"));
  EXPECT_EQ(second.sendInput(R"([{"kind":"down","x":7,"y":7}])"), R"({"inputOk":true,"ok":true})");
  EXPECT_EQ(share.sink.take(), (std::vector<std::string>{"move 107,57", "button 1 down"}));

  // The share stops with the button down: it comes up too.
  share.server->stop();
  // Read without waiting: stop() must have released the button by the time it returns.
  EXPECT_EQ(share.sink.take(), (std::vector<std::string>{"button 1 up"}));
}

TEST(TlsShare, ControlPassesOnFromAnIdleViewerWithItsButtonsReleased) {
  Served share(true, true, std::chrono::milliseconds(200));
  ASSERT_TRUE(share.server);
  auto first = viewerOf(tlsUri(*share.server, share.token));
  ASSERT_TRUE(testhost::run(first->next()).ok());
  BareViewer second(*share.server, share.token);
  ASSERT_FALSE(second.next().empty());
  auto pressed = testhost::run(first->next({down(5, 5)}));
  ASSERT_TRUE(pressed.ok()) << pressed.error().text();
  ASSERT_EQ(pressed->inputOk, true);
  // Discards the first viewer's move and press, so that the comparison further down starts with
  // the release.
  share.sink.take();
  const std::string clickThere = R"([{"kind":"click","x":1,"y":1,"button":"left","count":1}])";
  bool applied = false;
  // Tries for up to 100 rounds of 50 ms, about five seconds, while the first viewer stays silent.
  // Refused attempts must leave nothing in the sink, which the exact comparison below also proves.
  for (int i = 0; i < 100 && !applied; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string reply = second.next(clickThere);
    // Without this a dropped connection would pass for an accepted click, as refused() looks just
    // for inputOk false.
    ASSERT_FALSE(reply.empty());
    applied = !BareViewer::refused(reply);
  }
  ASSERT_TRUE(applied);
  // The idle viewer's button went up before the new one's input.
  EXPECT_EQ(share.sink.take(), (std::vector<std::string>{"button 1 up", "move 101,51",
                                                         "button 1 down", "button 1 up"}));
  // The second viewer's click has just given it control, so the first one is now the one refused.
  // This relies on running before the second has itself been idle for 200 ms.
  auto late = testhost::run(first->next({click(2, 2)}));
  ASSERT_TRUE(late.ok()) << late.error().text();
  EXPECT_EQ(late->inputOk, false);
}

TEST(TlsShare, WithoutControlNothingIsReplayed) {
  // Both kinds of source are tried, because the lane also depends on the desktop flag and the
  // refusal must not rest on that alone.
  for (const bool desktop : {true, false}) {
    Served share(false, desktop);
    ASSERT_TRUE(share.server);
    auto client = viewerOf(tlsUri(*share.server, share.token));
    auto frame = testhost::run(client->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    EXPECT_FALSE(frame->control);
    EXPECT_EQ(frame->desktop, desktop);
    EXPECT_FALSE(client->independentInput());
    auto sent = testhost::run(client->sendInput(frame->seq, {click(1, 1)}));
    EXPECT_FALSE(sent.ok());
    EXPECT_TRUE(share.sink.take().empty());
  }
  // A window share with control takes input on frame requests, but has no lane.
  Served window(true, false);
  auto client = viewerOf(tlsUri(*window.server, window.token));
  auto frame = testhost::run(client->next());
  ASSERT_TRUE(frame.ok()) << frame.error().text();
  EXPECT_TRUE(frame->control);
  EXPECT_FALSE(frame->instant);
  EXPECT_FALSE(client->independentInput());
}

TEST(TlsShare, AWrongPinIsRefused) {
  Served share(true);
  ASSERT_TRUE(share.server);
  // 64 hex digits keep the address well formed and the token is the right one, so the refusal can
  // come from the certificate comparison alone.
  const std::string wrong = "orvix+tls://127.0.0.1:" + std::to_string(share.server->port()) + "#" +
                            std::string(64, 'e') + "." + share.token;
  auto client = viewerOf(wrong);
  auto refused = testhost::run(client->next());
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().isState(ErrorCode::tls_mismatch)) << refused.error().text();
  EXPECT_TRUE(share.sink.take().empty());
}

TEST(TlsServer, APeerThatNeverShakesHandsIsDropped) {
  host::TlsServerOptions options;
  options.handshake_timeout = std::chrono::milliseconds(200);
  // Atomic because the handler may run on a server thread, and declared before the server, whose
  // handler refers to it, so that it outlives the server.
  std::atomic<bool> handled{false};
  auto server = host::TlsServer::start(std::move(options),
                                       [&](host::TlsServerConnection&) { handled = true; });
  ASSERT_TRUE(server);
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(server->port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The socket's own limit is five seconds. If it ran out, recv would return -1 rather than the 0
  // of an orderly close, so the two cases cannot be confused.
  const timeval patience{5, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  const auto start = std::chrono::steady_clock::now();
  char byte = 0;
  EXPECT_EQ(::recv(fd, &byte, 1, 0), 0);  // closed by the server, not by our own time-out
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_FALSE(handled);
  ::close(fd);
}

// A temporary data folder for the test's life.
struct DataHome {
  DataHome() : path(folder.path()) {
    ::setenv("XDG_DATA_HOME", path.c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
  }
  ~DataHome() { ::unsetenv("XDG_DATA_HOME"); }
  // Must stay above path, since members are initialised in this order and path is read from
  // folder.
  test_support::TempFolder folder;
  std::string path;
};

// Gives the permission bits without the file type, or 0 when the path cannot be read. None of the
// expected modes is 0, so a missing file fails the comparison.
unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

TEST(TlsIdentity, KeptWithPrivateModesAndReused) {
  DataHome home;
  const std::string folder = home.path + "/velmora";
  auto made = host::TlsIdentity::stored(folder);
  ASSERT_TRUE(made.ok());
  EXPECT_EQ(modeOf(folder), 0700u);
  EXPECT_EQ(modeOf(folder + "/tls_key.pem"), 0600u);
  EXPECT_EQ(modeOf(folder + "/tls_cert.pem"), 0600u);
  // Parent folders that do not exist are created on the way, but a relative path is refused.
  EXPECT_TRUE(host::TlsIdentity::stored(home.path + "/not/yet/velmora").ok());
  EXPECT_FALSE(host::TlsIdentity::stored("relative/velmora").ok());
  auto again = host::TlsIdentity::stored(folder);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again.value()->pin(), made.value()->pin());

  // A damaged key is replaced, never served.
  std::ofstream(folder + "/tls_key.pem", std::ios::trunc) << "not a key";
  auto remade = host::TlsIdentity::stored(folder);
  ASSERT_TRUE(remade.ok());
  EXPECT_NE(remade.value()->pin(), made.value()->pin());
  EXPECT_EQ(modeOf(folder + "/tls_key.pem"), 0600u);
}

TEST(LocalShare, DirectListenerServesTheShareWithTheKeptPin) {
  DataHome home;
  hosttest::Recorder sink;
  // One instance serves the whole process, so a test has to stop the share before it ends or the
  // next one finds it running.
  auto& share = host::LocalShare::instance();
  // Without a running share there is nothing to serve, so the direct listener reports not_sharing.
  EXPECT_EQ(share.direct(host::TcpListener::kLoopback).error(), host::ShareError::not_sharing);

  std::string pin;
  for (int round = 0; round < 2; ++round) {
    auto loopback = share.start(std::make_unique<Desktop>(), false, true, &sink);
    ASSERT_TRUE(loopback.ok());
    auto uri = share.direct(host::TcpListener::kLoopback);
    ASSERT_TRUE(uri.ok());
    std::smatch parts;
    // The match refers into the text held by uri, so uri has to stay unchanged while parts is in
    // use. Its groups are the port, the pin and the token.
    ASSERT_TRUE(std::regex_match(
        uri.value(), parts,
        std::regex("orvix\\+tls://127\\.0\\.0\\.1:([0-9]+)#([0-9a-f]{64})\\.([0-9a-f]{64})")))
        << uri.value();
    // The loopback address and the direct one carry the same token.
    EXPECT_NE(loopback.value().find(parts[3].str()), std::string::npos);
    if (round == 0) pin = parts[2];
    EXPECT_EQ(parts[2], pin);  // the same certificate after a restart

    auto client = viewerOf(uri.value());
    auto frame = testhost::run(client->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    EXPECT_TRUE(frame->control);
    ASSERT_TRUE(testhost::run(client->sendInput(frame->seq, {click(0, 0)})).ok());
    // The click at (0, 0) maps to the picture's origin on the screen.
    EXPECT_EQ(sink.take().front(), "move 100,50");
    share.stop();
    EXPECT_FALSE(testhost::run(client->next()).ok());
  }
}

// A controlled share whose X clipboard cannot be reached does not claim the clipboard.
TEST(LocalShare, TheClipboardIsRefusedWhenTheXServerHasNone) {
  DataHome home;
  hosttest::Recorder sink;
  const char* display = std::getenv("DISPLAY");
  // Copied because setenv may invalidate the text getenv returned. Afterwards display serves just
  // to tell an unset variable from an empty one.
  const std::string before = display != nullptr ? display : "";
  ::setenv("DISPLAY", ":65003", 1);  // no server there
  auto& share = host::LocalShare::instance();
  ASSERT_TRUE(share.start(std::make_unique<Desktop>(), false, true, &sink).ok());
  ASSERT_TRUE(share.direct(host::TcpListener::kLoopback).ok());
  EXPECT_EQ(share.allowClipboard().error(), host::ShareError::clipboard_unavailable);
  EXPECT_FALSE(share.clipboardAllowed());
  share.stop();
  if (display != nullptr) {
    ::setenv("DISPLAY", before.c_str(), 1);
  } else {
    ::unsetenv("DISPLAY");
  }
}

}  // namespace

TEST(TlsShare, TheClipboardIsExchangedOnceOffered) {
  Served share(true);
  ASSERT_TRUE(share.server);
  auto client = viewerOf(tlsUri(*share.server, share.token));
  const ordered_json read = {{"kind", "clipRead"}};

  // Not offered yet: frames do not name it, and a read is refused.
  auto first = testhost::run(client->next());
  ASSERT_TRUE(first.ok()) << first.error().text();
  EXPECT_FALSE(first->clipboard);
  EXPECT_FALSE(first->copyOut);
  // A refused entry does not fail the request: the frame still arrives, with inputOk false.
  auto refused = testhost::run(client->next({read}));
  ASSERT_TRUE(refused.ok()) << refused.error().text();
  EXPECT_EQ(refused->inputOk, false);

  share.clip.allowed = true;
  share.clip.copy("before");  // copied before the viewer follows: not pushed
  auto offered = testhost::run(client->next());
  ASSERT_TRUE(offered.ok()) << offered.error().text();
  EXPECT_TRUE(offered->clipboard);
  EXPECT_TRUE(offered->copyOut);

  auto fetched = testhost::run(client->next({read}));
  ASSERT_TRUE(fetched.ok()) << fetched.error().text();
  EXPECT_EQ(fetched->inputOk, true);
  EXPECT_EQ(fetched->clipText, QStringLiteral("before"));

  const ordered_json write = {{"kind", "clipWrite"}, {"text", "from the viewer ✓"}};
  auto written = testhost::run(client->next({write}));
  ASSERT_TRUE(written.ok()) << written.error().text();
  EXPECT_EQ(written->inputOk, true);
  EXPECT_EQ(share.clip.read(), "from the viewer ✓");

  // Following: a copy made here afterwards is pushed once.
  client->setFollowCopies(true);
  share.clip.copy("copied here");
  auto pushed = testhost::run(client->next());
  ASSERT_TRUE(pushed.ok()) << pushed.error().text();
  EXPECT_EQ(pushed->copied, QStringLiteral("copied here"));
  auto again = testhost::run(client->next());
  ASSERT_TRUE(again.ok()) << again.error().text();
  // The copy count has not moved since the last push, so the same text is not sent twice.
  EXPECT_EQ(again->copied, std::nullopt);

  // Text that is not UTF-8 never reaches a frame.
  share.clip.copy("\xff\xfe");
  auto broken = testhost::run(client->next());
  ASSERT_TRUE(broken.ok()) << broken.error().text();
  EXPECT_EQ(broken->copied, std::nullopt);
}

TEST(TlsShare, ClipboardTextOutsideTheRuleNeverCrosses) {
  Served share(true);
  ASSERT_TRUE(share.server);
  share.clip.allowed = true;
  auto client = viewerOf(tlsUri(*share.server, share.token));
  ASSERT_TRUE(testhost::run(client->next()).ok());
  client->setFollowCopies(true);
  // The share's own address holds its token, so passing it through the clipboard would hand on
  // access to the share.
  const std::string link = "orvix+tls://127.0.0.1:" + std::to_string(share.server->port()) + "#" +
                           share.server->pin() + "." + share.token;
  const std::string tooLong(3000, 'a');
  // The explicit length 3 keeps the NUL inside the second text; built from the bare literal it
  // would end after the a.
  for (const std::string& text : {link, std::string("a\0b", 3), tooLong}) {
    // Written by a viewer: refused, this PC's clipboard keeps its text.
    share.clip.set("mine");
    auto written = testhost::run(client->next({{{"kind", "clipWrite"}, {"text", text}}}));
    ASSERT_TRUE(written.ok()) << written.error().text();
    EXPECT_EQ(written->inputOk, false) << text.substr(0, 40);
    EXPECT_EQ(share.clip.read(), "mine");
    // Held here: neither read nor pushed.
    share.clip.copy(text);
    // copy() raised the count while the viewer follows, so a push would be due here; the text
    // itself is what holds it back.
    auto pushed = testhost::run(client->next());
    ASSERT_TRUE(pushed.ok()) << pushed.error().text();
    EXPECT_EQ(pushed->copied, std::nullopt) << text.substr(0, 40);
    auto fetched = testhost::run(client->next({{{"kind", "clipRead"}}}));
    ASSERT_TRUE(fetched.ok()) << fetched.error().text();
    EXPECT_EQ(fetched->clipText, std::nullopt) << text.substr(0, 40);
  }
}

TEST(TlsShare, SoundIsOfferedOnceAllowed) {
  // Made without control, which shows that sound is allowed separately from input.
  Served share(false);
  ASSERT_TRUE(share.server);
  auto client = viewerOf(tlsUri(*share.server, share.token));
  auto silent = testhost::run(client->next());
  ASSERT_TRUE(silent.ok()) << silent.error().text();
  EXPECT_FALSE(silent->audio);

  share.sound.allow(true);
  share.sound.ring().write(std::vector<std::int16_t>(480, 1000));
  for (int i = 0; i < 3; ++i) {  // the requests now carry "sound" as the frames ask
    auto frame = testhost::run(client->next());
    ASSERT_TRUE(frame.ok()) << frame.error().text();
    EXPECT_TRUE(frame->audio);
  }
}
