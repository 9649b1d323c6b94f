// The host library's C entries (liborvix_windows.so) behind one small interface, so that
// the sharing logic can be driven by a fake table in tests.
//
// available(name) says whether an entry can be called; a caller asks it before every call
// and turns a false into a HostLoadError. Text entries return a NUL-terminated JSON reply
// owned by the library until it is handed to freeReply; request entries (vl_settings,
// vl_file) follow their three-mode convention (0 input buffer, 1 run, 2 free the reply).
// The library table is process-wide and may be called from the UI thread and one worker.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sharing {

enum class RequestEntry { settings, file };  // vl_settings, vl_file

class HostEntries {
 public:
  virtual ~HostEntries() = default;

  // True when the entry `name` ("host_list", "vl_settings", ...) can be called; false,
  // with what is missing in *missing (the library or the entry), otherwise.
  virtual bool available(std::string_view name, std::string* missing) = 0;

  virtual char* list() = 0;       // host_list
  virtual char* addresses() = 0;  // host_addresses
  virtual char* monitors() = 0;   // host_monitors
  virtual char* start(std::uint32_t xid, std::uint32_t mode, std::uint32_t flags) = 0;
  virtual char* startAi(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) = 0;
  virtual char* startMonitor(std::uint64_t key, std::uint32_t flags) = 0;
  virtual char* direct(std::uint32_t ipv4) = 0;
  virtual char* clipboard() = 0;
  virtual char* audio() = 0;
  virtual char* access(std::uint32_t arg) = 0;
  virtual std::int32_t relayStatus() = 0;
  virtual std::int32_t active() = 0;
  virtual void stop() = 0;
  virtual void freeReply(char* reply) = 0;  // host_free
  virtual std::uint8_t* request(RequestEntry entry, std::int32_t mode, std::uint8_t* buffer,
                                std::size_t length) = 0;
};

// The entry name of a request entry.
std::string_view entryName(RequestEntry entry);

// The real table: liborvix_windows.so opened beside the running executable when first
// needed and kept open for the life of the process; entries looked up by name.
HostEntries& libraryEntries();

}  // namespace sharing
