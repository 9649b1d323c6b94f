/*
 * Opens an AI share in two stages: `open` gathers this PC's window source, controls, certificate
 * and, when acting is allowed, XTEST input; `make` then adds a fresh token and starts the server
 * on them. A step that fails ends the call with its ShareError, and what was built so far is
 * released by its owners. The server borrows the parts by pointer and reference, so they must
 * outlive it.
 */
#include "host/ai_share.h"

#include "host/ai_atspi.h"
#include "host/private_file.h"
#include "host/tls_identity.h"
#include "host/viewer_server.h"
#include "host/x11/display.h"
#include "host/x11/input.h"
#include "host/x11_frame_source.h"
#include "host/xtest_sink.h"

namespace host {

bool aiAddressAllowed(std::uint32_t ipv4) {
  const std::uint32_t a = ipv4 >> 24;
  const std::uint32_t b = (ipv4 >> 16) & 255;
  return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 100 && b >= 64 && b <= 127);
}

// This PC's X server as the share's input.
struct AiShare::Input {
  // Each member is built on the one above, so reverse destruction ends the sink first and the
  // connection last.
  std::unique_ptr<x11::Display> display;
  std::unique_ptr<x11::Input> input;
  std::unique_ptr<XTestSink> sink;
};

AiShare::~AiShare() { server_.reset(); }

result::Result<std::unique_ptr<AiShare>, ShareError> AiShare::open(std::uint32_t xid,
                                                                   std::uint32_t ipv4, bool act) {
  if (!aiAddressAllowed(ipv4)) return ShareError::invalid_bind;
  // A trial connection, so a missing X server is reported as such and not as a missing window.
  if (!x11::Display::open().ok()) return ShareError::desktop_unavailable;
  AiShareParts parts;
  parts.source = X11FrameSource::window(xid);
  if (!parts.source) return ShareError::window_unavailable;
  parts.controls = AtspiControls::forWindow(xid);
  auto identity = TlsIdentity::stored(libraryDataFolder().value_or(""));
  if (!identity) return ShareError::share_settings;
  parts.identity = identity.value();
  std::unique_ptr<Input> input;
  if (act) {
    input = std::make_unique<Input>();
    auto display = x11::Display::open();
    if (!display) return ShareError::desktop_unavailable;
    input->display = std::move(display.value());
    auto xtest = x11::Input::make(*input->display);
    if (!xtest) return ShareError::desktop_unavailable;
    input->input = std::move(xtest.value());
    input->sink = std::make_unique<XTestSink>(*input->input);
    parts.sink = input->sink.get();
  }
  auto share = make(std::move(parts), ipv4, act);
  // The server already holds the raw sink pointer; moving the unique_ptr leaves the sink where it
  // is, so that pointer stays valid.
  if (share) share.value()->input_ = std::move(input);
  return share;
}

result::Result<std::unique_ptr<AiShare>, ShareError> AiShare::make(AiShareParts parts,
                                                                   std::uint32_t ipv4, bool act) {
  if (!aiAddressAllowed(ipv4)) return ShareError::invalid_bind;
  if (act && parts.sink == nullptr) return ShareError::desktop_unavailable;
  const std::string token = newToken();
  if (token.empty()) return ShareError::host_error;
  std::unique_ptr<AiShare> share(new AiShare);
  share->parts_ = std::move(parts);
  share->server_ = AiServer::start({.ipv4 = ipv4,
                                    .token = token,
                                    .identity = share->parts_.identity,
                                    .act = act,
                                    .sink = share->parts_.sink,
                                    .controls = share->parts_.controls.get(),
                                    .now = share->parts_.now},
                                   *share->parts_.source);
  if (!share->server_) return ShareError::bind_failed;
  return share;
}

}  // namespace host
