// The desktop program's calls into the host library that the application loaded in this
// process. The program never loads that library: HostLibrary finds it by module name among
// the libraries already loaded (dlopen with RTLD_NOLOAD) and looks the entry up afresh at
// every call, so a library that the application loads or drops later is seen as it is then.
// A missing module or entry skips the call.
//
// ShareStopper runs the calls that end or adjust a share (host_stop, host_display_changed)
// on a worker thread of its own, in the order asked, so the UI thread never waits on what
// the library does to end its connections. Requests return at once; finish() waits a
// bounded time for the ones queued. Thread-safe. The program keeps its one stopper for the
// life of the process, so a call that never returns cannot hold up the program's end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace shell {

inline constexpr const char* kHostModule = "liborvix_windows.so";

class HostLibrary {
 public:
  explicit HostLibrary(std::string module = kHostModule) : module_(std::move(module)) {}

  // The module is loaded now.
  bool loaded() const;
  // host_active() when the module and entry are there; false otherwise.
  bool active() const;
  // host_stop(); false when it was skipped.
  bool stop() const;
  // host_display_changed(); false when the module or the entry is missing.
  bool displayChanged() const;

 private:
  std::string module_;
};

class ShareStopper {
 public:
  explicit ShareStopper(HostLibrary library = HostLibrary());
  // Runs what is queued, then ends the worker.
  ~ShareStopper();
  ShareStopper(const ShareStopper&) = delete;
  ShareStopper& operator=(const ShareStopper&) = delete;

  // Queues host_stop.
  void stop();
  // Queues host_display_changed, or host_stop when the library lacks it.
  void displayChanged();
  // Waits until every queued call has returned, at most `limit`; true when they have.
  bool finish(std::chrono::milliseconds limit);

 private:
  enum class Call : std::uint8_t { stop, display_changed };
  void post(Call call);
  void run();

  HostLibrary library_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<Call> queue_;
  bool busy_ = false;
  bool quit_ = false;
  std::thread worker_;
};

}  // namespace shell
