// The test's handle on a loaded fake host library (fake_host.cpp).
#pragma once

#include <dlfcn.h>

#include <cstdint>
#include <string>

namespace shelltest {

class FakeHost {
 public:
  explicit FakeHost(const char* path) : handle_(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~FakeHost() {
    if (handle_ != nullptr) ::dlclose(handle_);
  }
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  bool loaded() const { return handle_ != nullptr; }
  void reset(bool active, bool blockStop = false) {
    call<void (*)(std::int32_t, std::int32_t)>("fake_host_reset")(active ? 1 : 0,
                                                                  blockStop ? 1 : 0);
  }
  void release() { call<void (*)()>("fake_host_release")(); }
  int stops() { return call<std::int32_t (*)()>("fake_host_stops")(); }
  int displayChanges() { return call<std::int32_t (*)()>("fake_host_display_changes")(); }
  bool timedOut() { return call<std::int32_t (*)()>("fake_host_timed_out")() != 0; }

 private:
  template <typename F>
  F call(const char* name) {
    return reinterpret_cast<F>(::dlsym(handle_, name));
  }
  void* handle_;
};

}  // namespace shelltest
