// A stand-in for the host library liborvix_windows.so: its C entries over one FakeHost,
// which the test reaches through velmora_test_host() to script replies and read calls.
#include <cstddef>
#include <cstdint>

#include "app/sharing/fake_host.h"

namespace {

sharingtest::FakeHost& host() {
  static auto* fake = new sharingtest::FakeHost;  // lives as long as the process
  return *fake;
}

}  // namespace

#define ORVIX_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

ORVIX_FAKE_EXPORT sharingtest::FakeHost* velmora_test_host() { return &host(); }

ORVIX_FAKE_EXPORT char* host_list() { return host().list(); }
ORVIX_FAKE_EXPORT char* host_addresses() { return host().addresses(); }
ORVIX_FAKE_EXPORT char* host_monitors() { return host().monitors(); }
ORVIX_FAKE_EXPORT char* host_start(std::uint32_t xid, std::uint32_t mode, std::uint32_t flags) {
  return host().start(xid, mode, flags);
}
ORVIX_FAKE_EXPORT char* host_start_ai(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) {
  return host().startAi(xid, ipv4, flags);
}
ORVIX_FAKE_EXPORT char* host_start_monitor(std::uint64_t key, std::uint32_t flags) {
  return host().startMonitor(key, flags);
}
ORVIX_FAKE_EXPORT char* host_direct(std::uint32_t ipv4) { return host().direct(ipv4); }
ORVIX_FAKE_EXPORT char* host_clipboard() { return host().clipboard(); }
ORVIX_FAKE_EXPORT char* host_audio() { return host().audio(); }
ORVIX_FAKE_EXPORT char* host_access(std::uint32_t arg) { return host().access(arg); }
ORVIX_FAKE_EXPORT std::int32_t host_relay_status() { return host().relayStatus(); }
ORVIX_FAKE_EXPORT std::int32_t host_active() { return host().active(); }
ORVIX_FAKE_EXPORT void host_stop() { host().stop(); }
ORVIX_FAKE_EXPORT void host_free(char* reply) { host().freeReply(reply); }
ORVIX_FAKE_EXPORT std::uint8_t* vl_settings(std::int32_t mode, std::uint8_t* buffer,
                                            std::size_t length) {
  return host().request(sharing::RequestEntry::settings, mode, buffer, length);
}
ORVIX_FAKE_EXPORT std::uint8_t* vl_file(std::int32_t mode, std::uint8_t* buffer,
                                        std::size_t length) {
  return host().request(sharing::RequestEntry::file, mode, buffer, length);
}
