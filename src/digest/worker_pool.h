// Process-wide pool of worker threads that share the independent jobs of one call with the
// calling thread. The pool starts on first use with one worker fewer than the hardware
// threads (the caller is the last one). Workers are detached and sleep on a condition
// variable between calls; the pool is never destroyed, so nothing joins at exit, and a
// shared library holding it must stay mapped while the process lives (-z nodelete).
#pragma once

#include <cstddef>

namespace digest::detail {

// One job; must not throw.
using JobFn = void (*)(void* context, std::size_t job);

// Runs job(context, i) for every i in [0, count) on the caller and on idle workers, and
// returns once every job has finished and no worker touches the call's data any more.
// Any number of threads may call at once; their jobs are served in the order they came.
void run_jobs(std::size_t count, JobFn job, void* context);

template <class F>
void run_jobs(std::size_t count, F& job) {
  run_jobs(
      count, [](void* context, std::size_t i) { (*static_cast<F*>(context))(i); }, &job);
}

// Workers the pool has (starting it if needed); 0 when every job runs on the caller.
std::size_t worker_count();

}  // namespace digest::detail
