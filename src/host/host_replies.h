// The JSON replies of the host library's list entries, built from what the X server and
// the network interfaces report: {"ok":true,"windows":[...]} and the like, or
// {"ok":false,"error":code}. Compact UTF-8 text, ready to hand across the C boundary.
#pragma once

#include <string>

#include "host/share_error.h"

namespace host {

// "windows": {"xid", "title", "fits"} for every window of the display.
std::string windowsReply(const std::string& display = {});
// "monitors": {"key", "primary", "size": [w, h], "origin": [x, y]}.
std::string monitorsReply(const std::string& display = {});
// "addresses": the IPv4 texts of the interfaces, loopback left out.
std::string addressesReply();

// {"ok":false,"error":code(e)}.
std::string failureReply(ShareError e);
// {"ok":true,"uri":uri}.
std::string uriReply(const std::string& uri);

}  // namespace host
