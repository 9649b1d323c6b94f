// One 3840 × 2160 frame through the viewer's whole client path — the reply read from a
// loopback connection, copied into liborvix_web.so, decoded, and copied out into an image
// — against the decoder alone on the same message (Decoder::decode_frame), for a full
// frame and for a patch that damages 1% of the picture.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>

#include "app/viewer/client.h"
#include "decoder/decoder.h"
#include "json/writer.h"
#include "standin/frame_encoder.h"

namespace {

using standin::Built;
using standin::FrameEncoder;
using standin::Picture;
using standin::Rect;

constexpr std::uint32_t W = 3840, H = 2160;
constexpr std::size_t kChain = 40;

// Reply lines with their line feeds (the decoder alone gets them without).
struct Chain {
  std::string full;
  std::vector<std::string> patches;
};

std::string_view message(const std::string& line) {
  return std::string_view(line).substr(0, line.size() - 1);
}

// 1% of the picture in ten rectangles spread over it.
std::vector<Rect> one_percent(std::uint32_t i) {
  std::vector<Rect> rects;
  for (std::uint32_t k = 0; k < 10; ++k) {
    rects.push_back({(k * 353 + i * 17) % (W - 288), (k * 211 + i * 13) % (H - 29), 288, 29});
  }
  return rects;
}

const Chain& chain() {
  static const Chain c = [] {
    Chain out;
    FrameEncoder enc;
    Built full = enc.full(Picture::screen(W, H, 7));
    out.full = json::write(full.message) + "\n";
    enc.accept(full);
    for (std::uint32_t i = 0; i < kChain; ++i) {
      Picture next = enc.picture();
      const auto rects = one_percent(i);
      for (const Rect& r : rects) next.scribble(r, i);
      Built b = enc.patch_lz4(next, rects);
      out.patches.push_back(json::write(b.message) + "\n");
      enc.accept(b);
    }
    return out;
  }();
  return c;
}

// A sharing host reduced to its replies: on 127.0.0.1, answers a request with base null
// with the full frame and every other request with the next patch of the chain.
class LineServer {
 public:
  LineServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LineServer() {
    ::shutdown(listener_, SHUT_RDWR);
    if (connection_ >= 0) ::shutdown(connection_, SHUT_RDWR);
    thread_.join();
    ::close(listener_);
  }
  std::uint16_t port() const { return port_; }

 private:
  void serve() {
    connection_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection_ < 0) return;
    std::size_t next = 0;
    std::string request;
    char c = 0;
    while (::recv(connection_, &c, 1, 0) == 1) {
      if (c != '\n') {
        request.push_back(c);
        continue;
      }
      const bool full = request.find("\"base\":null") != std::string::npos;
      request.clear();
      const std::string& line = full ? chain().full : chain().patches[next % kChain];
      next = full ? 0 : next + 1;
      if (!send(line)) return;  // one write: the line and its line feed
    }
  }
  bool send(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
      const ssize_t n = ::send(connection_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (n <= 0) return false;
      at += static_cast<std::size_t>(n);
    }
    return true;
  }

  int listener_ = -1;
  std::atomic<int> connection_{-1};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

void ensureApp() {
  static int argc = 1;
  static char name[] = "viewer_bench";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);
}

// The client path: `patches` false measures full frames (each after a reset).
void clientPath(benchmark::State& state, bool patches) {
  ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  chain();
  LineServer server;
  connection::setEndpoint(QStringLiteral("orvix://127.0.0.1:%1#%2")
                              .arg(server.port())
                              .arg(QString(64, QLatin1Char('e'))));
  viewer::OrvixClient client;
  std::size_t done = kChain;
  for (auto _ : state) {
    if (!patches || done == kChain) {
      if (patches) state.PauseTiming();
      client.reset();
      auto full = QCoro::waitFor(client.next());
      if (!full.ok() || full->kind != QLatin1String("full")) {
        state.SkipWithError("full frame refused");
        return;
      }
      benchmark::DoNotOptimize(full->image.constBits());
      done = 0;
      if (patches) state.ResumeTiming();
      if (!patches) continue;
    }
    auto frame = QCoro::waitFor(client.next());
    if (!frame.ok()) {
      state.SkipWithError(frame.error().text().c_str());
      return;
    }
    benchmark::DoNotOptimize(frame->image.constBits());
    ++done;
  }
}

void decoderAlone(benchmark::State& state, bool patches) {
  const Chain& c = chain();
  decoder::Decoder d;
  decoder::Frame frame;
  std::size_t done = kChain;
  for (auto _ : state) {
    if (!patches || done == kChain) {
      if (patches) state.PauseTiming();
      d.reset();
      if (d.decode_frame(message(c.full), false, frame) != decoder::Error::none) {
        state.SkipWithError("full frame refused");
        return;
      }
      done = 0;
      if (patches) state.ResumeTiming();
      if (!patches) continue;
    }
    if (d.decode_frame(message(c.patches[done]), false, frame) != decoder::Error::none) {
      state.SkipWithError("patch refused");
      return;
    }
    ++done;
  }
}

// The copy out alone: a 4K RGBA picture into a new image (the floor of the client path).
void BM_ImageCopy4K(benchmark::State& state) {
  const std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 7);
  for (auto _ : state) {
    auto image = viewer::imageFromRgba(rgba.data(), rgba.size(), W, H);
    benchmark::DoNotOptimize(image->constBits());
  }
}

void BM_ClientFull4K(benchmark::State& state) { clientPath(state, false); }
void BM_DecoderFull4K(benchmark::State& state) { decoderAlone(state, false); }
void BM_ClientPatch1Percent4K(benchmark::State& state) { clientPath(state, true); }
void BM_DecoderPatch1Percent4K(benchmark::State& state) { decoderAlone(state, true); }

BENCHMARK(BM_DecoderFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecoderPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageCopy4K)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
