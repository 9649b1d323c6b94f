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

std::string_view code(AiShareError e) {
  switch (e) {
    case AiShareError::no_display:
      return "no_display";
    case AiShareError::window_not_listed:
      return "window_not_listed";
    case AiShareError::invalid_bind:
      return "invalid_bind";
    case AiShareError::bind_failed:
      return "bind_failed";
    case AiShareError::no_random:
      return "no_random";
    case AiShareError::certificate_failed:
      return "certificate_failed";
    case AiShareError::no_input:
      return "no_input";
  }
  return "bind_failed";
}

bool aiAddressAllowed(std::uint32_t ipv4) {
  const std::uint32_t a = ipv4 >> 24;
  const std::uint32_t b = (ipv4 >> 16) & 255;
  return a == 10 || a == 127 || (a == 192 && b == 168) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 100 && b >= 64 && b <= 127);
}

// This PC's X server as the share's input.
struct AiShare::Input {
  std::unique_ptr<x11::Display> display;
  std::unique_ptr<x11::Input> input;
  std::unique_ptr<XTestSink> sink;
};

AiShare::~AiShare() { server_.reset(); }

result::Result<std::unique_ptr<AiShare>, AiShareError> AiShare::open(std::uint32_t xid,
                                                                     std::uint32_t ipv4, bool act) {
  if (!aiAddressAllowed(ipv4)) return AiShareError::invalid_bind;
  if (!x11::Display::open().ok()) return AiShareError::no_display;
  AiShareParts parts;
  parts.source = X11FrameSource::window(xid);
  if (!parts.source) return AiShareError::window_not_listed;
  parts.controls = AtspiControls::forWindow(xid);
  auto identity = TlsIdentity::stored(libraryDataFolder().value_or(""));
  if (!identity) return AiShareError::certificate_failed;
  parts.identity = identity.value();
  std::unique_ptr<Input> input;
  if (act) {
    input = std::make_unique<Input>();
    auto display = x11::Display::open();
    if (!display) return AiShareError::no_display;
    input->display = std::move(display.value());
    auto xtest = x11::Input::make(*input->display);
    if (!xtest) return AiShareError::no_input;
    input->input = std::move(xtest.value());
    input->sink = std::make_unique<XTestSink>(*input->input);
    parts.sink = input->sink.get();
  }
  auto share = make(std::move(parts), ipv4, act);
  if (share) share.value()->input_ = std::move(input);
  return share;
}

result::Result<std::unique_ptr<AiShare>, AiShareError> AiShare::make(AiShareParts parts,
                                                                     std::uint32_t ipv4, bool act) {
  if (!aiAddressAllowed(ipv4)) return AiShareError::invalid_bind;
  if (act && parts.sink == nullptr) return AiShareError::no_input;
  const std::string token = newToken();
  if (token.empty()) return AiShareError::no_random;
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
  if (!share->server_) return AiShareError::bind_failed;
  return share;
}

}  // namespace host
