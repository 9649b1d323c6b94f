// The search loops behind Template::find: a plain one and one that compares ten adjacent
// positions at once with AVX2. Both give the same result, code and unit count for every
// input; they are reachable here so that tests can run each against a reference.
#pragma once

#include <cstdint>
#include <span>

#include "agent/region/template.h"

namespace region::detail {

enum class Kernel { scalar, avx2 };

// Whether this processor runs the AVX2 kernel.
bool avx2_supported();

// The kernel Template::find uses on this processor.
Kernel best_kernel();

// Template::find with a chosen kernel; Kernel::avx2 falls back to the plain loop where the
// processor lacks AVX2.
FindResult search(const Template& tmpl, std::span<const std::uint8_t> canvas, std::uint64_t width,
                  const Region& region, std::uint64_t budget, std::uint64_t* units_spent,
                  Kernel kernel);

}  // namespace region::detail
