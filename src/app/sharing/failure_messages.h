// The user's message for a failed share step or settings save: which failure it was, as
// the sharing screens tell them apart, and the one sentence each kind gets.
#pragma once

#include <QString>

#include "app/sharing/host_reply.h"

namespace sharing {

// The message for `failure` of a step that used TCP `port`.
QString shareFailure(const HostFailure& failure, int port);

}  // namespace sharing
