// A stand-in for the host library, loaded by the tests so that the program finds it among
// the loaded libraries. Built twice: with host_display_changed and (FAKE_HOST_STOP_ONLY)
// without it. host_stop can be made to block until the test releases it, like a library
// that waits on its viewers' connections.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace {

std::atomic<int> active{0};
std::atomic<int> stops{0};
std::atomic<int> displayChanges{0};
std::mutex mutex;
std::condition_variable released;
bool block = false;
bool timedOut = false;

}  // namespace

#define FAKE_API extern "C" __attribute__((visibility("default")))

FAKE_API std::int32_t host_active() { return active.load(); }

FAKE_API void host_stop() {
  std::unique_lock<std::mutex> lock(mutex);
  if (block && !released.wait_for(lock, std::chrono::seconds(10), [] { return !block; })) {
    timedOut = true;
  }
  ++stops;
}

#ifndef FAKE_HOST_STOP_ONLY
FAKE_API void host_display_changed() { ++displayChanges; }
#endif

FAKE_API void fake_host_reset(std::int32_t isActive, std::int32_t blockStop) {
  std::lock_guard<std::mutex> lock(mutex);
  active = isActive;
  stops = 0;
  displayChanges = 0;
  block = blockStop != 0;
  timedOut = false;
}

FAKE_API void fake_host_release() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    block = false;
  }
  released.notify_all();
}

FAKE_API std::int32_t fake_host_stops() { return stops.load(); }
FAKE_API std::int32_t fake_host_display_changes() { return displayChanges.load(); }
FAKE_API std::int32_t fake_host_timed_out() {
  std::lock_guard<std::mutex> lock(mutex);
  return timedOut ? 1 : 0;
}
