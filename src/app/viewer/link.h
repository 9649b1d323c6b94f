// The viewer screen's link state, in the order the footer and the state machine use:
// no frame yet since start or resume, the last request succeeded, the last request failed
// and a retry is scheduled, the user paused receiving.
#pragma once

namespace viewer {

enum class Link { connecting, live, reconnecting, paused };

}  // namespace viewer
