#include "app/sharing/host_entries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <mutex>

namespace sharing {

std::string_view entryName(RequestEntry entry) {
  return entry == RequestEntry::settings ? "vl_settings" : "vl_file";
}

namespace {

// The folder of the running executable, with a trailing slash; empty when unknown.
std::string executableFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string text(path, static_cast<std::size_t>(n));
  const auto slash = text.rfind('/');
  return slash == std::string::npos ? std::string{} : text.substr(0, slash + 1);
}

class LibraryEntries final : public HostEntries {
 public:
  bool available(std::string_view name, std::string* missing) override {
    void* handle = open();
    if (handle == nullptr) {
      if (missing != nullptr) *missing = "liborvix_windows.so";
      return false;
    }
    if (dlsym(handle, std::string(name).c_str()) == nullptr) {
      if (missing != nullptr) *missing = std::string(name);
      return false;
    }
    return true;
  }

  char* list() override { return call<char* (*)()>("host_list")(); }
  char* addresses() override { return call<char* (*)()>("host_addresses")(); }
  char* monitors() override { return call<char* (*)()>("host_monitors")(); }
  char* start(std::uint32_t xid, std::uint32_t mode, std::uint32_t flags) override {
    return call<char* (*)(std::uint32_t, std::uint32_t, std::uint32_t)>("host_start")(xid, mode,
                                                                                      flags);
  }
  char* startAi(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) override {
    return call<char* (*)(std::uint32_t, std::uint32_t, std::uint32_t)>("host_start_ai")(xid, ipv4,
                                                                                         flags);
  }
  char* startMonitor(std::uint64_t key, std::uint32_t flags) override {
    return call<char* (*)(std::uint64_t, std::uint32_t)>("host_start_monitor")(key, flags);
  }
  char* direct(std::uint32_t ipv4) override {
    return call<char* (*)(std::uint32_t)>("host_direct")(ipv4);
  }
  char* clipboard() override { return call<char* (*)()>("host_clipboard")(); }
  char* audio() override { return call<char* (*)()>("host_audio")(); }
  char* access(std::uint32_t arg) override {
    return call<char* (*)(std::uint32_t)>("host_access")(arg);
  }
  std::int32_t relayStatus() override { return call<std::int32_t (*)()>("host_relay_status")(); }
  std::int32_t active() override { return call<std::int32_t (*)()>("host_active")(); }
  void stop() override { call<void (*)()>("host_stop")(); }
  void freeReply(char* reply) override {
    // The reply came from the library; a library without host_free keeps it.
    if (auto* free_entry = call<void (*)(char*)>("host_free")) free_entry(reply);
  }
  std::uint8_t* request(RequestEntry entry, std::int32_t mode, std::uint8_t* buffer,
                        std::size_t length) override {
    return call<std::uint8_t* (*)(std::int32_t, std::uint8_t*, std::size_t)>(
        std::string(entryName(entry)).c_str())(mode, buffer, length);
  }

 private:
  void* open() {
    std::call_once(once_, [this] {
      const std::string path = executableFolder() + "liborvix_windows.so";
      handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    });
    return handle_;
  }

  // Callers have checked available(name) first.
  template <class Fn>
  Fn call(const char* name) {
    return reinterpret_cast<Fn>(dlsym(open(), name));
  }

  std::once_flag once_;
  void* handle_ = nullptr;
};

}  // namespace

HostEntries& libraryEntries() {
  static LibraryEntries entries;
  return entries;
}

}  // namespace sharing
