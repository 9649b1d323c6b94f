// One 3840 × 2160 frame through the viewer's whole client path — the reply read from a
// loopback connection, copied into liborvix_web.so, decoded, and the picture handed to the
// screen (what changed copied out into one of the client's images) — against the decoder
// alone on the same message (Decoder::decode_frame), for a full frame and for patches that
// damage 1% of the picture. The client benchmarks count the bytes copied out per frame; at
// the end the client/decoder ratios are printed (the goal for the patch: at most 1.25).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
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
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::recv(connection_, buffer, sizeof buffer, 0)) > 0) {
      request.append(buffer, static_cast<std::size_t>(n));
      for (std::size_t feed; (feed = request.find('\n')) != std::string::npos;) {
        const bool full = request.find("\"base\":null") < feed;
        request.erase(0, feed + 1);
        const std::string& line = full ? chain().full : chain().patches[next % kChain];
        next = full ? 0 : next + 1;
        if (!send(line)) return;  // one write: the line and its line feed
      }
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

// What is measured: full frames (each after a reset), the first 1% patch after a full
// frame, or the patches that follow it (the steady state of a patch stream). The first
// patch is set apart because it makes the client write its second image whole, as it does
// after every full frame; in the patch stream it is decoded untimed.
enum class Mode { full, firstPatch, patches };

// Measures `mode` over a path: full() resets and takes a full frame, patch() the next
// patch of the chain; copied() is the bytes copied out so far.
template <class Path>
void measure(benchmark::State& state, Mode mode, Path& path) {
  std::size_t done = kChain;  // patches taken since the last full frame
  std::uint64_t copied = 0;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    bool ok = true;
    if (mode != Mode::full && (mode == Mode::firstPatch || done == kChain)) {
      state.PauseTiming();
      ok = path.full();
      done = 0;
      if (ok && mode == Mode::patches) ok = path.patch(done++);
      state.ResumeTiming();
    }
    const std::uint64_t before = path.copied();
    if (ok) ok = mode == Mode::full ? path.full() : path.patch(done++);
    if (!ok) {
      state.SkipWithError("frame refused");
      return;
    }
    copied += path.copied() - before;
    ++frames;
  }
  if (copied > 0) {
    state.counters["copied_MB_per_frame"] =
        static_cast<double>(copied) / 1e6 / static_cast<double>(frames);
  }
}

// The client path against a LineServer. Like the viewer screen, it holds the image on show
// until the next one arrives.
class ClientPath {
 public:
  ClientPath() {
    ensureApp();
    ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
    connection::setEndpoint(QStringLiteral("orvix://127.0.0.1:%1#%2")
                                .arg(server_.port())
                                .arg(QString(64, QLatin1Char('e'))));
    client_ = std::make_unique<viewer::OrvixClient>();
  }
  bool full() {
    client_->reset();
    return next("full");
  }
  bool patch(std::size_t) { return next("patch"); }
  std::uint64_t copied() const {
    const viewer::DecoderBinding* binding = client_->transport().binding();
    return binding == nullptr ? 0 : binding->imageStats().bytesCopied;
  }

 private:
  bool next(const char* kind) {
    auto frame = QCoro::waitFor(client_->next());
    if (!frame.ok() || frame->kind != QLatin1String(kind)) return false;
    shown_ = std::move(frame->image);
    benchmark::DoNotOptimize(shown_.constBits());
    return true;
  }

  LineServer server_;
  std::unique_ptr<viewer::OrvixClient> client_;
  QImage shown_;
};

class DecoderPath {
 public:
  bool full() {
    decoder_.reset();
    return decoder_.decode_frame(message(chain().full), false, frame_) == decoder::Error::none;
  }
  bool patch(std::size_t i) {
    return decoder_.decode_frame(message(chain().patches[i]), false, frame_) ==
           decoder::Error::none;
  }
  std::uint64_t copied() const { return 0; }

 private:
  decoder::Decoder decoder_;
  decoder::Frame frame_;
};

void clientPath(benchmark::State& state, Mode mode) {
  chain();
  ClientPath path;
  measure(state, mode, path);
}

void decoderAlone(benchmark::State& state, Mode mode) {
  chain();
  DecoderPath path;
  measure(state, mode, path);
}

// The copy out alone, into the images the screen is handed: the whole picture (a full
// frame), and the changes of 1% patches while the previous image is still held (as the
// client's reference for "same" frames holds it), so each image is written every other
// frame with the changes of two.
void BM_ImageCopy4K(benchmark::State& state) {
  const std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 7);
  viewer::FrameImages images;
  for (auto _ : state) {
    images.changedEverything();
    auto image = images.picture(rgba.data(), rgba.size(), W, H);
    benchmark::DoNotOptimize(image->constBits());
  }
}

void BM_ImagePatch1Percent4K(benchmark::State& state) {
  const std::vector<std::uint8_t> rgba(std::size_t{W} * H * 4, 7);
  viewer::FrameImages images;
  QImage held;
  for (std::uint32_t i = 0; i < 2; ++i) held = *images.picture(rgba.data(), rgba.size(), W, H);
  std::uint32_t i = 0;
  for (auto _ : state) {
    std::vector<viewer::ChangedRect> rects;
    for (const Rect& r : one_percent(i++ % kChain)) rects.push_back({r.x, r.y, r.w, r.h});
    images.changed(rects);
    auto image = images.picture(rgba.data(), rgba.size(), W, H);
    benchmark::DoNotOptimize(image->constBits());
    held = std::move(*image);
  }
}

void BM_DecoderFull4K(benchmark::State& state) { decoderAlone(state, Mode::full); }
void BM_ClientFull4K(benchmark::State& state) { clientPath(state, Mode::full); }
void BM_DecoderFirstPatch4K(benchmark::State& state) { decoderAlone(state, Mode::firstPatch); }
void BM_ClientFirstPatch4K(benchmark::State& state) { clientPath(state, Mode::firstPatch); }
void BM_DecoderPatch1Percent4K(benchmark::State& state) { decoderAlone(state, Mode::patches); }
void BM_ClientPatch1Percent4K(benchmark::State& state) { clientPath(state, Mode::patches); }

BENCHMARK(BM_DecoderFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientFull4K)->Unit(benchmark::kMillisecond)->UseRealTime();
// Each iteration decodes a full frame untimed: a few suffice.
BENCHMARK(BM_DecoderFirstPatch4K)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_ClientFirstPatch4K)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_DecoderPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClientPatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImageCopy4K)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImagePatch1Percent4K)->Unit(benchmark::kMillisecond)->UseRealTime();

// The console report, followed by the client path's time over the decoder's, for a full
// frame and for a 1% patch (medians when repeated).
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      Times& t = times_[run.run_name.function_name];
      if (run.run_type == Run::RT_Iteration) {
        t.sum += run.GetAdjustedRealTime();
        ++t.count;
      } else if (run.aggregate_name == "median") {
        t.median = run.GetAdjustedRealTime();
      }
    }
  }
  void Finalize() override {
    ratio("full frame", "BM_ClientFull4K", "BM_DecoderFull4K");
    ratio("first patch after a full frame", "BM_ClientFirstPatch4K", "BM_DecoderFirstPatch4K");
    ratio("1% patch (goal: at most 1.25)", "BM_ClientPatch1Percent4K", "BM_DecoderPatch1Percent4K");
    ConsoleReporter::Finalize();
  }

 private:
  struct Times {
    double sum = 0;
    int count = 0;
    double median = -1;
    double value() const { return median >= 0 ? median : count > 0 ? sum / count : -1; }
  };
  void ratio(const char* what, const std::string& client, const std::string& decoder) {
    const auto c = times_.find(client);
    const auto d = times_.find(decoder);
    if (c == times_.end() || d == times_.end() || c->second.value() <= 0 ||
        d->second.value() <= 0) {
      return;
    }
    GetOutputStream() << "client/decoder, " << what << ": " << c->second.value() / d->second.value()
                      << "\n";
  }
  std::map<std::string, Times> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                               : benchmark::ConsoleReporter::OO_Tabular);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
