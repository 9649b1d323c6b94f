// A stand-in for the host library liborvix_windows.so: its C entries over one FakeHost,
// which the test reaches through velmora_test_host() to script replies and read calls.
#include <cstddef>
#include <cstdint>

#include "app/sharing/fake_host.h"

namespace {

sharingtest::FakeHost& fakeHost() {
  static auto* fake = new sharingtest::FakeHost;  // lives as long as the process
  return *fake;
}

}  // namespace

#define ORVIX_FAKE_EXPORT extern "C" __attribute__((visibility("default")))

ORVIX_FAKE_EXPORT sharingtest::FakeHost* velmora_test_host() { return &fakeHost(); }

ORVIX_FAKE_EXPORT char* host_list() { return fakeHost().list(); }
ORVIX_FAKE_EXPORT char* host_addresses() { return fakeHost().addresses(); }
ORVIX_FAKE_EXPORT char* host_monitors() { return fakeHost().monitors(); }
ORVIX_FAKE_EXPORT char* host_start(std::uint32_t xid, std::uint32_t mode, std::uint32_t flags) {
  return fakeHost().start(xid, mode, flags);
}
ORVIX_FAKE_EXPORT char* host_start_ai(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) {
  return fakeHost().startAi(xid, ipv4, flags);
}
ORVIX_FAKE_EXPORT char* host_start_monitor(std::uint64_t key, std::uint32_t flags) {
  return fakeHost().startMonitor(key, flags);
}
ORVIX_FAKE_EXPORT char* host_direct(std::uint32_t ipv4) { return fakeHost().direct(ipv4); }
ORVIX_FAKE_EXPORT char* host_clipboard() { return fakeHost().clipboard(); }
ORVIX_FAKE_EXPORT char* host_audio() { return fakeHost().audio(); }
ORVIX_FAKE_EXPORT char* host_access(std::uint32_t arg) { return fakeHost().access(arg); }
ORVIX_FAKE_EXPORT std::int32_t host_relay_status() { return fakeHost().relayStatus(); }
ORVIX_FAKE_EXPORT std::int32_t host_active() { return fakeHost().active(); }
ORVIX_FAKE_EXPORT void host_stop() { fakeHost().stop(); }
ORVIX_FAKE_EXPORT void host_free(char* reply) { fakeHost().freeReply(reply); }
ORVIX_FAKE_EXPORT std::uint8_t* vl_settings(std::int32_t mode, std::uint8_t* buffer,
                                            std::size_t length) {
  return fakeHost().request(sharing::RequestEntry::settings, mode, buffer, length);
}
ORVIX_FAKE_EXPORT std::uint8_t* vl_file(std::int32_t mode, std::uint8_t* buffer,
                                        std::size_t length) {
  return fakeHost().request(sharing::RequestEntry::file, mode, buffer, length);
}
