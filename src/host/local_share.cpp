#include "host/local_share.h"

#include "host/x11/display.h"
#include "host/x11_frame_source.h"

namespace host {

std::string_view code(ShareError e) {
  switch (e) {
    case ShareError::no_display:
      return "no_display";
    case ShareError::window_not_listed:
      return "window_not_listed";
    case ShareError::monitor_not_found:
      return "monitor_not_found";
    case ShareError::unsupported_mode:
      return "unsupported_mode";
    case ShareError::listen_failed:
      return "listen_failed";
    case ShareError::no_random:
      return "no_random";
    case ShareError::shortcut_busy:
      return "shortcut_busy";
    case ShareError::not_sharing:
      return "not_sharing";
  }
  return "listen_failed";
}

LocalShare& LocalShare::instance() {
  static LocalShare* share = new LocalShare;  // lives as long as the process
  return *share;
}

namespace {

bool displayReachable() { return x11::Display::open().ok(); }

}  // namespace

result::Result<std::string, ShareError> LocalShare::startMonitor(std::uint64_t key) {
  if (!displayReachable()) return ShareError::no_display;
  std::unique_ptr<FrameSource> source = X11FrameSource::monitor(key);
  if (!source) return ShareError::monitor_not_found;
  return start(std::move(source));
}

result::Result<std::string, ShareError> LocalShare::startWindow(std::uint32_t xid) {
  if (!displayReachable()) return ShareError::no_display;
  std::unique_ptr<FrameSource> source = X11FrameSource::window(xid);
  if (!source) return ShareError::window_not_listed;
  return start(std::move(source));
}

result::Result<std::string, ShareError> LocalShare::startAllWindows() {
  std::unique_ptr<FrameSource> source = X11FrameSource::allWindows();
  if (!source) return ShareError::no_display;
  return start(std::move(source));
}

result::Result<std::string, ShareError> LocalShare::start(std::unique_ptr<FrameSource> source,
                                                          bool stopKey) {
  stop();
  std::unique_ptr<x11::StopKey> key;
  if (stopKey) {
    auto grabbed = x11::StopKey::grab([this] { stop(); });
    if (!grabbed) {
      return grabbed.error() == x11::StopKey::Failure::shortcut_taken ? ShareError::shortcut_busy
                                                                      : ShareError::no_display;
    }
    key = std::move(grabbed.value());
  }
  const std::string token = newToken();
  if (token.empty()) return ShareError::no_random;
  std::unique_ptr<ViewerServer> server = ViewerServer::start({.token = token}, *source);
  if (!server) return ShareError::listen_failed;
  const std::string uri = "orvix://127.0.0.1:" + std::to_string(server->port()) + "#" + token;
  std::lock_guard<std::mutex> lock(mutex_);
  stopKey_ = std::move(key);
  source_ = std::move(source);
  server_ = std::move(server);
  return uri;
}

bool LocalShare::active() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return server_ != nullptr;
}

result::Result<void, ShareError> LocalShare::allowClipboard() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (server_ == nullptr) return ShareError::not_sharing;
  clipboard_ = true;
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
    ended = source_ != nullptr && source_->gone();
  }
  if (ended) stop();
}

void LocalShare::stop() {
  std::unique_ptr<ViewerServer> server;
  std::unique_ptr<FrameSource> source;
  std::unique_ptr<x11::StopKey> key;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    server = std::move(server_);
    source = std::move(source_);
    key = std::move(stopKey_);
    clipboard_ = false;
  }
  server.reset();  // every connection closes before the source goes
  source.reset();
  key.reset();  // last: this may run on the key's own thread
}

}  // namespace host
