// The byte length of a read JSON value in the canonical compact form json::write gives it
// (keys sorted, the last of duplicate keys kept), counted without writing it: frame replies
// carry megabytes of image text whose size the statistics report.
#pragma once

#include <cstddef>

#include "json/reader.h"

namespace agent {

std::size_t compact_size(json::Element value);

}  // namespace agent
