// ClipboardHooks: the part of the clipboard exchange that the viewer's poll loop hands
// on: the answer to a clipboard entry, and text that the remote side copied while copy
// following is on. The clipboard logic (text rules, the local clipboard, the messages)
// implements them on top of the state's clipboard fields; the base class does nothing.
// UI event loop only; the object must outlive every screen state that uses it.
#pragma once

#include <QString>

#include "app/viewer/client.h"
#include "app/viewer/remote_input.h"

namespace viewer {

class ClipboardHooks {
 public:
  virtual ~ClipboardHooks() = default;

  // `frame` (now on screen) answered the clipboard entry `entry` ("clipWrite" or
  // "clipRead"). Called only while the exchange that sent it is current and clipboard
  // work is allowed; the state has already forgotten the exchange (busy state ended).
  virtual void clipResult(const InputEntry& /*entry*/, const OrvixFrame& /*frame*/) {}
  // Text copied on the remote side, pushed while copy following was asked for and is
  // still allowed. Checking the text is the hook's job.
  virtual void acceptCopy(const QString& /*text*/) {}
};

inline ClipboardHooks& noClipboardHooks() {
  static ClipboardHooks hooks;
  return hooks;
}

}  // namespace viewer
