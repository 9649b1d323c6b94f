#include "shell/host_calls.h"

#include <dlfcn.h>

namespace shell {

namespace {

// A reference to the already loaded module for as long as an entry of it runs.
class LoadedModule {
 public:
  explicit LoadedModule(const std::string& name)
      : handle_(::dlopen(name.c_str(), RTLD_LAZY | RTLD_NOLOAD)) {}
  ~LoadedModule() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  template <typename Function>
  Function entry(const char* name) const {
    if (handle_ == nullptr) return nullptr;
    return reinterpret_cast<Function>(::dlsym(handle_, name));
  }

 private:
  void* handle_;
};

using Active = std::int32_t (*)();
using Void = void (*)();

}  // namespace

bool HostLibrary::loaded() const { return LoadedModule(module_).loaded(); }

bool HostLibrary::active() const {
  const LoadedModule module(module_);
  const auto active = module.entry<Active>("host_active");
  return active != nullptr && active() != 0;
}

bool HostLibrary::stop() const {
  const LoadedModule module(module_);
  const auto stop = module.entry<Void>("host_stop");
  if (stop == nullptr) return false;
  stop();
  return true;
}

bool HostLibrary::displayChanged() const {
  const LoadedModule module(module_);
  const auto changed = module.entry<Void>("host_display_changed");
  if (changed == nullptr) return false;
  changed();
  return true;
}

ShareStopper::ShareStopper(HostLibrary library)
    : library_(std::move(library)), worker_([this] { run(); }) {}

ShareStopper::~ShareStopper() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void ShareStopper::stop() { post(Call::stop); }

void ShareStopper::displayChanged() { post(Call::display_changed); }

void ShareStopper::post(Call call) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(call);
  }
  wake_.notify_all();
}

bool ShareStopper::finish(std::chrono::milliseconds limit) {
  std::unique_lock<std::mutex> lock(mutex_);
  return idle_.wait_for(lock, limit, [this] { return queue_.empty() && !busy_; });
}

void ShareStopper::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return quit_ || !queue_.empty(); });
    if (queue_.empty()) return;  // quit with nothing left to do
    const Call call = queue_.front();
    queue_.pop_front();
    busy_ = true;
    lock.unlock();
    if (call == Call::display_changed) {
      if (!library_.displayChanged()) library_.stop();
    } else {
      library_.stop();
    }
    lock.lock();
    busy_ = false;
    if (queue_.empty()) idle_.notify_all();
  }
}

}  // namespace shell
