/*
 * On x86-64, asks the processor through compiler built-ins which vector extensions it has, and
 * keeps the answer in a function-local static, which C++ initialises once even under concurrent
 * calls.
 */
#include "cpu/cpu_features.h"

namespace cpu {

namespace {
Features detect() {
  Features f;
#if defined(__x86_64__)
  __builtin_cpu_init();
  f.ssse3 = __builtin_cpu_supports("ssse3");
  f.avx2 = __builtin_cpu_supports("avx2");
  f.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") &&
             __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
#endif
  return f;  // other processors (WebAssembly): none of these kernels
}
}  // namespace

const Features& features() {
  static const Features detected = detect();
  return detected;
}

}  // namespace cpu
