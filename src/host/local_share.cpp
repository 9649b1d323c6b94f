#include "host/local_share.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <vector>

#include "host/addresses.h"
#include "host/ai_share.h"
#include "host/private_file.h"
#include "host/share_settings.h"
#include "host/tls_identity.h"
#include "host/web_assets.h"
#include "host/x11/display.h"
#include "host/x11/input.h"
#include "host/x11/monitors.h"
#include "host/x11/windows.h"
#include "host/x11_frame_source.h"
#include "host/xtest_sink.h"

namespace host {

class InputReplayer {
 public:
  static std::unique_ptr<InputReplayer> open() {
    auto display = x11::Display::open();
    if (!display) return nullptr;
    auto input = x11::Input::make(*display.value());
    if (!input) return nullptr;
    return std::unique_ptr<InputReplayer>(
        new InputReplayer(std::move(display.value()), std::move(input.value())));
  }
  InputSink& sink() { return sink_; }

 private:
  InputReplayer(std::unique_ptr<x11::Display> display, std::unique_ptr<x11::Input> input)
      : display_(std::move(display)), input_(std::move(input)), sink_(*input_) {}
  std::unique_ptr<x11::Display> display_;
  std::unique_ptr<x11::Input> input_;
  XTestSink sink_;
};

LocalShare& LocalShare::instance() {
  static LocalShare* share = new LocalShare;  // lives as long as the process
  return *share;
}

namespace {

bool displayReachable() { return x11::Display::open().ok(); }

// Why no source could be made of the monitor `key` on a reachable display: it is gone, or
// its pictures cannot be read.
ShareError monitorFailure(std::uint64_t key) {
  auto display = x11::Display::open();
  if (!display) return ShareError::desktop_unavailable;
  auto monitors = x11::listMonitors(*display.value());
  if (!monitors) return ShareError::capture_failed;
  for (const x11::MonitorInfo& m : monitors.value()) {
    if (m.key == key) return ShareError::capture_failed;
  }
  return ShareError::display_changed;
}

// The same for the window `xid`.
ShareError windowFailure(std::uint32_t xid) {
  auto display = x11::Display::open();
  if (!display) return ShareError::desktop_unavailable;
  return x11::describeWindow(*display.value(), xid) ? ShareError::capture_failed
                                                    : ShareError::window_unavailable;
}

// Why `ipv4`:`port` cannot be listened on, as one bind shows it (0 when it can).
int bindError(std::uint32_t ipv4, std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return errno;
  const int one = 1;  // as the listeners bind: connections in TIME-WAIT do not count
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(ipv4);
  sa.sin_port = htons(port);
  const int error = ::bind(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno;
  ::close(fd);
  return error;
}

// One of this PC's own unicast addresses, or 127.0.0.1: never every interface (0.0.0.0),
// a broadcast or a multicast address.
bool ownAddress(std::uint32_t ipv4) {
  if (ipv4 == TcpListener::kLoopback) return true;
  if (ipv4 == 0 || ipv4 == 0xFFFFFFFF || (ipv4 >> 28) == 0xE || (ipv4 >> 24) == 127) return false;
  const std::vector<Ipv4Address> own = localAddresses();
  return std::any_of(own.begin(), own.end(),
                     [ipv4](const Ipv4Address& a) { return a.value == ipv4; });
}

ShareError listenFailure(int error) {
  switch (error) {
    case EADDRINUSE:
      return ShareError::port_in_use;
    case EACCES:
    case EPERM:
      return ShareError::port_denied;
    case EADDRNOTAVAIL:
      return ShareError::invalid_bind;
    default:
      return ShareError::bind_failed;
  }
}

// The emergency-stop key calling `pressed`, when `wanted`; none otherwise.
result::Result<std::unique_ptr<x11::StopKey>, ShareError> grabStopKey(
    bool wanted, std::function<void()> pressed) {
  if (!wanted) return std::unique_ptr<x11::StopKey>();
  auto grabbed = x11::StopKey::grab(std::move(pressed));
  if (!grabbed) {
    return grabbed.error() == x11::StopKey::Failure::shortcut_taken
               ? ShareError::shortcut_busy
               : ShareError::desktop_unavailable;
  }
  return std::move(grabbed.value());
}

}  // namespace

result::Result<std::string, ShareError> LocalShare::startMonitor(std::uint64_t key, bool control) {
  if (!displayReachable()) return ShareError::desktop_unavailable;
  std::unique_ptr<FrameSource> source = X11FrameSource::monitor(key);
  if (!source) return monitorFailure(key);
  return start(std::move(source), true, control);
}

result::Result<std::string, ShareError> LocalShare::startWindow(std::uint32_t xid, bool control) {
  if (!displayReachable()) return ShareError::desktop_unavailable;
  std::unique_ptr<FrameSource> source = X11FrameSource::window(xid);
  if (!source) return windowFailure(xid);
  return start(std::move(source), true, control);
}

result::Result<std::string, ShareError> LocalShare::startAllWindows(bool control) {
  if (!displayReachable()) return ShareError::desktop_unavailable;
  std::unique_ptr<FrameSource> source = X11FrameSource::allWindows();
  if (!source) return ShareError::capture_failed;
  return start(std::move(source), true, control);
}

result::Result<std::string, ShareError> LocalShare::start(std::unique_ptr<FrameSource> source,
                                                          bool stopKey, bool control,
                                                          InputSink* sink) {
  stop();
  auto key = grabStopKey(stopKey, [this] { stop(); });
  if (!key) return key.error();
  const std::string token = newToken();
  if (token.empty()) return ShareError::host_error;
  std::unique_ptr<ViewerServer> server = ViewerServer::start({.token = token}, *source);
  if (!server) return ShareError::bind_failed;
  const std::string uri = "orvix://127.0.0.1:" + std::to_string(server->port()) + "#" + token;
  std::lock_guard<std::mutex> lock(mutex_);
  stopKey_ = std::move(key.value());
  source_ = std::move(source);
  sink_ = sink;
  control_ = control;
  token_ = token;
  server_ = std::move(server);
  return uri;
}

result::Result<std::string, ShareError> LocalShare::startAi(std::unique_ptr<AiShare> share,
                                                            bool stopKey) {
  stop();
  auto key = grabStopKey(stopKey, [this] { stop(); });
  if (!key) return key.error();
  const std::string uri = share->invitation();
  std::lock_guard<std::mutex> lock(mutex_);
  stopKey_ = std::move(key.value());
  ai_ = std::move(share);
  return uri;
}

result::Result<std::string, ShareError> LocalShare::direct(std::uint32_t ipv4) {
  std::unique_ptr<ViewerServer> before;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!server_) return ShareError::not_sharing;
  if (!ownAddress(ipv4)) return ShareError::invalid_bind;
  auto identity = TlsIdentity::stored(libraryDataFolder().value_or(""));
  if (!identity) return ShareError::share_settings;
  if (control_ && sink_ == nullptr) {
    if (!input_) input_ = InputReplayer::open();
    if (!input_) return ShareError::desktop_unavailable;
    sink_ = &input_->sink();
  }
  if (control_ && !clipboardAccess_) {
    // Without it the share runs without the clipboard exchange.
    clipboardAccess_ = X11ShareClipboard::open();
    if (clipboardAccess_ && clipboard_) clipboardAccess_->allow();
  }
  const std::optional<std::string> folder = libraryDataFolder();
  const auto settings = loadShareSettings(folder);
  if (!settings) return ShareError::share_settings;
  if (!login_) {
    login_ = std::make_shared<LoginGate>([folder]() -> std::optional<std::string> {
      const auto now = loadShareSettings(folder);
      return now ? now.value().passwordHash : std::nullopt;
    });
  }
  before = std::move(direct_);
  before.reset();  // its port and viewers go before the new listener starts
  ViewerServerOptions options{.ipv4 = ipv4,
                              .port = settings.value().port,
                              .token = token_,
                              .maxViewers = 4,
                              .secure = true,
                              .identity = identity.value(),
                              .control = control_,
                              .sink = sink_,
                              .clipboard = clipboardAccess_.get(),
                              .sound = &sound_,
                              .login = login_,
                              .web = WebAssets::load(webFolderBesideLibrary())};
  std::unique_ptr<ViewerServer> server = ViewerServer::start(options, *source_);
  // The port may have been held only for a moment (another listener closing): then once more.
  if (!server && bindError(ipv4, options.port) == 0)
    server = ViewerServer::start(options, *source_);
  if (!server) {
    const int error = bindError(ipv4, options.port);
    const bool taken = error == EADDRINUSE || error == EACCES || error == EPERM;
    if (!settings.value().autoPort || !taken) return listenFailure(error);
    options.port = 0;  // a free one, kept for the next share
    server = ViewerServer::start(options, *source_);
    if (!server) return listenFailure(bindError(ipv4, 0));
    rememberSharePort(folder, server->port());
  }
  const std::string uri = "orvix+tls://" + dottedAddress(ipv4) + ":" +
                          std::to_string(server->port()) + "#" + server->pin() + "." + token_;
  directIpv4_ = ipv4;
  direct_ = std::move(server);
  return uri;
}

result::Result<AccessState, ShareError> LocalShare::access(std::uint32_t arg) {
  if (!accessArgument(arg)) return ShareError::host_error;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!direct_ || !login_) return ShareError::not_sharing;
  AccessState state;
  if (arg != kAccessQuery) {
    state.password = login_->issue();
    if (!state.password) return ShareError::host_error;
  }
  // What a peer types to reach the listener that runs: its address and port.
  state.address = dottedAddress(directIpv4_) + ":" + std::to_string(direct_->port());
  state.fingerprint = direct_->pin();
  state.fixed = login_->fixed();
  state.remaining = login_->remaining();
  state.viewers = direct_->viewers();
  return state;
}

bool LocalShare::active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return server_ != nullptr || (ai_ != nullptr && !ai_->expired());
}

result::Result<void, ShareError> LocalShare::allowClipboard() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (server_ == nullptr) return ShareError::not_sharing;
  // The LAN viewers of a controlled share reach the clipboard through the X server; when
  // it could not be reached, the share must not claim it.
  if (direct_ != nullptr && control_ && !clipboardAccess_) {
    return ShareError::clipboard_unavailable;
  }
  clipboard_ = true;
  if (clipboardAccess_) clipboardAccess_->allow();
  return {};
}

result::Result<void, ShareError> LocalShare::allowSound() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (server_ == nullptr) return ShareError::not_sharing;
  if (!soundCapture_) soundCapture_ = PulseCapture::start(sound_.ring());
  if (!soundCapture_) return ShareError::audio_unavailable;
  sound_.allow(true);
  return {};
}

bool LocalShare::clipboardAllowed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return clipboard_;
}

void LocalShare::displayChanged() {
  bool ended = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended = (source_ != nullptr && source_->gone()) || (ai_ != nullptr && ai_->gone());
  }
  if (ended) stop();
}

void LocalShare::stop() {
  std::unique_ptr<ViewerServer> server;
  std::unique_ptr<ViewerServer> direct;
  std::unique_ptr<InputReplayer> input;
  std::unique_ptr<X11ShareClipboard> clipboardAccess;
  std::unique_ptr<PulseCapture> soundCapture;
  std::unique_ptr<FrameSource> source;
  std::unique_ptr<x11::StopKey> key;
  std::shared_ptr<LoginGate> login;
  std::unique_ptr<AiShare> ai;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    login = std::move(login_);  // its one-time password ends with the share
    ai = std::move(ai_);
    server = std::move(server_);
    direct = std::move(direct_);
    input = std::move(input_);
    clipboardAccess = std::move(clipboardAccess_);
    soundCapture = std::move(soundCapture_);
    sound_.allow(false);
    source = std::move(source_);
    key = std::move(stopKey_);
    clipboard_ = false;
    sink_ = nullptr;
    control_ = false;
    token_.clear();
  }
  ai.reset();
  server.reset();  // every connection closes before the source goes
  direct.reset();
  input.reset();
  clipboardAccess.reset();
  soundCapture.reset();
  source.reset();
  key.reset();  // last: this may run on the key's own thread
}

}  // namespace host
