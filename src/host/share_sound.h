// The sound a share's viewers hear: the samples captured on this PC, offered to viewers of
// a desktop share over TLS once the share allowed it (host_audio). One per process, beside
// the share it belongs to.
#pragma once

#include <atomic>

#include "host/sample_ring.h"
#include "host/sound_format.h"

namespace host {

class ShareSound {
 public:
  ShareSound() : ring_(kSoundRate) {}  // the last second

  SampleRing& ring() { return ring_; }
  void allow(bool on) { offered_ = on; }
  bool offered() const { return offered_.load(); }

 private:
  SampleRing ring_;
  std::atomic<bool> offered_{false};
};

}  // namespace host
