// The digest's job runner for builds without threads (WebAssembly in a page that is not
// cross-origin isolated has no shared memory, so no worker can help): every job runs on
// the caller, in order, which is what the threaded pool does when it has no workers.
#include "digest/worker_pool.h"

namespace digest::detail {

void run_jobs(std::size_t count, JobFn job, void* context) {
  for (std::size_t i = 0; i < count; ++i) job(context, i);
}

std::size_t worker_count() { return 0; }

}  // namespace digest::detail
