// One AI share and everything it owns: the window's pictures, its controls, the input
// that carries out the agent's actions (only when the share lets the AI act) and the
// server on the chosen address. LocalShare holds the running one beside the viewer
// shares, so that host_stop and host_active cover it too.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "host/ai_controls.h"
#include "host/ai_server.h"
#include "host/frame_source.h"
#include "host/input_replay.h"
#include "host/share_error.h"
#include "result/result.h"

namespace host {

// An IPv4 address (first octet most significant) an invitation may name.
bool aiAddressAllowed(std::uint32_t ipv4);

// What a share is made of; tests fill it with their own parts.
struct AiShareParts {
  std::unique_ptr<FrameSource> source;
  std::unique_ptr<ControlSource> controls;  // none: an empty control list
  InputSink* sink = nullptr;                // with act; must outlive the share
  std::shared_ptr<const TlsIdentity> identity;
  AiServerOptions::Clock now = nullptr;  // none: the steady clock
};

class AiShare {
 public:
  // The window `xid` of this PC's X server ($DISPLAY), with the user's kept certificate,
  // its controls over AT-SPI, and XTEST input when `act`.
  static result::Result<std::unique_ptr<AiShare>, ShareError> open(std::uint32_t xid,
                                                                   std::uint32_t ipv4, bool act);
  // A share of `parts` on `ipv4`.
  static result::Result<std::unique_ptr<AiShare>, ShareError> make(AiShareParts parts,
                                                                   std::uint32_t ipv4, bool act);
  ~AiShare();
  AiShare(const AiShare&) = delete;
  AiShare& operator=(const AiShare&) = delete;

  std::string invitation() const { return server_->invitation(); }
  bool expired() const { return server_->expired(); }
  // The window is gone.
  bool gone() { return server_->windowGone(); }

 private:
  struct Input;
  AiShare() = default;
  // Destroyed in reverse order: the server first, so nothing is served from gone parts.
  std::unique_ptr<Input> input_;  // this PC's XTEST, made by open()
  AiShareParts parts_;
  std::unique_ptr<AiServer> server_;
};

}  // namespace host
