// Which window a decoder's picture shows: its "xid" (null when absent) and its size. Waits
// and searches that compare pictures over time refuse to go on when it changes.
#pragma once

#include <cstdint>

#include <nlohmann/json.hpp>

#include "agent/reply_fields.h"
#include "decoder/decoder.h"
#include "json/equal.h"

namespace agent {

struct WindowIdentity {
  nlohmann::json xid;
  std::uint64_t width = 0;
  std::uint64_t height = 0;

  static WindowIdentity of(const decoder::Decoder& d) {
    return {window_xid(d.window()), d.width(), d.height()};
  }
  bool shown_by(const decoder::Decoder& d) const {
    return json::same(window_xid(d.window()), xid) && d.width() == width && d.height() == height;
  }
};

}  // namespace agent
