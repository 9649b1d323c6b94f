// Jobs of a call form a batch: the caller queues it, wakes as many workers as can help, and
// everyone claims job indices from the batch's atomic counter. A worker joins a batch only
// under the pool mutex while the batch is queued; the caller unqueues it once every index
// is claimed and then waits until the workers inside have left, so it never returns while
// one of them still reads the caller's data.
#include "digest/worker_pool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include <pthread.h>
#include <sched.h>

namespace digest::detail {
namespace {

struct Batch {
  JobFn job;
  void* context;
  std::size_t count;
  std::atomic<std::size_t> next{0};
  // Both guarded by Pool::mutex_.
  std::size_t helpers = 0;  // workers inside the batch
  Batch* link = nullptr;    // the batch queued after this one
};

// Hardware threads this process may run on (its CPU affinity), else all of them.
unsigned hardware_threads() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) {
    return static_cast<unsigned>(CPU_COUNT(&set));
  }
  return std::thread::hardware_concurrency();
}

void drain(Batch& batch) {
  for (;;) {
    const std::size_t i = batch.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= batch.count) return;
    batch.job(batch.context, i);
  }
}

class Pool {
 public:
  Pool() {
    // Workers take no signals: those belong to the threads of the program.
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old);
    for (unsigned i = 1; i < hardware_threads(); ++i) {
      try {
        std::thread(&Pool::work, this).detach();
        ++workers_;
      } catch (const std::system_error&) {
        break;  // fewer workers; the caller still does the rest
      }
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  std::size_t workers() const { return workers_; }

  void run(Batch& batch) {
    {
      std::lock_guard lock(mutex_);
      Batch** end = &head_;
      while (*end != nullptr) end = &(*end)->link;
      *end = &batch;
      // Waking under the lock measured best: the woken workers queue on the mutex and then
      // start together.
      const std::size_t wanted = std::min(workers_, batch.count - 1);
      if (wanted == workers_) {
        wake_.notify_all();
      } else {
        for (std::size_t i = 0; i < wanted; ++i) wake_.notify_one();
      }
    }
    drain(batch);
    std::unique_lock lock(mutex_);
    unqueue(batch);
    left_.wait(lock, [&] { return batch.helpers == 0; });
  }

 private:
  [[noreturn]] void work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return head_ != nullptr; });
      Batch& batch = *head_;
      ++batch.helpers;
      lock.unlock();
      drain(batch);
      lock.lock();
      unqueue(batch);  // every index is claimed: nobody else needs to join
      if (--batch.helpers == 0) left_.notify_all();
    }
  }

  // Caller holds mutex_. Does nothing when the batch is no longer queued.
  void unqueue(Batch& batch) {
    for (Batch** at = &head_; *at != nullptr; at = &(*at)->link) {
      if (*at == &batch) {
        *at = batch.link;
        batch.link = nullptr;
        return;
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;  // workers: a batch was queued
  std::condition_variable left_;  // callers: a worker left a batch
  Batch* head_ = nullptr;         // queued batches, oldest first
  std::size_t workers_ = 0;
};

// Never destroyed: detached workers keep using it until the process ends.
Pool* pool() {
  static Pool* const instance = new (std::nothrow) Pool();
  return instance;
}

}  // namespace

void run_jobs(std::size_t count, JobFn job, void* context) {
  Pool* const p = count > 1 ? pool() : nullptr;
  if (p == nullptr || p->workers() == 0) {
    for (std::size_t i = 0; i < count; ++i) job(context, i);
    return;
  }
  Batch batch{job, context, count};
  p->run(batch);
}

std::size_t worker_count() {
  const Pool* const p = pool();
  return p == nullptr ? 0 : p->workers();
}

}  // namespace digest::detail
