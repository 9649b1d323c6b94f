// Processor features the hot paths choose their kernels by; detected once per process.
#pragma once

namespace cpu {

struct Features {
  bool ssse3 = false;
  bool avx2 = false;
  bool avx512 = false;  // AVX-512 F, VL, BW and DQ together
};

// Detected on first call and cached; safe to call from any thread.
const Features& features();

}  // namespace cpu
