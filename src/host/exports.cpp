// The host library's C entry points (liborvix_windows.so). Text entries return a
// NUL-terminated UTF-8 JSON object that the caller hands back to host_free exactly once.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/addresses.h"
#include "host/entry_reply.h"
#include "host/host_replies.h"
#include "host/local_share.h"
#include "host/private_file.h"
#include "host/pulse_sound.h"
#include "host/request_entry.h"
#include "host/share_settings.h"

ORVIX_HOST_API char* host_list() noexcept { return host::entryReply(host::windowsReply()); }

ORVIX_HOST_API char* host_monitors() noexcept { return host::entryReply(host::monitorsReply()); }

ORVIX_HOST_API char* host_addresses() noexcept { return host::entryReply(host::addressesReply()); }

ORVIX_HOST_API void host_free(char* text) noexcept { std::free(text); }

// mode 0: the window `xid`; mode 1: every visible window. Control (flags 1) is granted to
// viewers of the LAN listener (TLS); viewers of the loopback share only watch.
ORVIX_HOST_API char* host_start(std::uint32_t xid, std::uint32_t mode,
                                std::uint32_t flags) noexcept {
  const bool control = (flags & 1) != 0;
  if (mode == 1) return host::startedReply(host::LocalShare::instance().startAllWindows(control));
  if (mode != 0) return host::entryReply(host::failureReply(host::ShareError::host_error));
  return host::startedReply(host::LocalShare::instance().startWindow(xid, control));
}

ORVIX_HOST_API char* host_start_monitor(std::uint64_t key, std::uint32_t flags) noexcept {
  return host::startedReply(host::LocalShare::instance().startMonitor(key, (flags & 1) != 0));
}

// The LAN listener of the running share on `ipv4` (first octet most significant).
ORVIX_HOST_API char* host_direct(std::uint32_t ipv4) noexcept {
  return host::startedReply(host::LocalShare::instance().direct(ipv4));
}

// Adds the text clipboard to the running share.
ORVIX_HOST_API char* host_clipboard() noexcept {
  const auto allowed = host::LocalShare::instance().allowClipboard();
  if (!allowed) return host::entryReply(host::failureReply(allowed.error()));
  return host::entryReply(R"({"ok":true})");
}

// Adds this PC's sound to the running share.
ORVIX_HOST_API char* host_audio() noexcept {
  const auto allowed = host::LocalShare::instance().allowSound();
  if (!allowed) return host::entryReply(host::failureReply(allowed.error()));
  return host::entryReply(R"({"ok":true})");
}

// Plays a viewer's received samples (sound_format.h); a null address or a length of 0 ends
// playback. Without a sound server the samples are dropped until playback ends once.
ORVIX_HOST_API void orvix_audio_play(const std::uint8_t* bytes, std::int32_t length) noexcept {
  static std::mutex mutex;
  static std::unique_ptr<host::PulsePlayer> player;
  static bool unavailable = false;
  std::lock_guard lock(mutex);
  if (bytes == nullptr || length <= 0) {
    player.reset();
    unavailable = false;
    return;
  }
  if (!player && !unavailable) {
    player = host::PulsePlayer::start();
    unavailable = !player;
  }
  if (player) player->play({bytes, static_cast<std::size_t>(length)});
}

ORVIX_HOST_API std::int32_t host_active() noexcept {
  return host::LocalShare::instance().active() ? 1 : 0;
}

ORVIX_HOST_API void host_stop() noexcept { host::LocalShare::instance().stop(); }

ORVIX_HOST_API void host_display_changed() noexcept {
  host::LocalShare::instance().displayChanged();
}

// The share settings: mode 0 an input buffer, mode 1 a "read" or "save" request (the buffer
// is the library's from then on), mode 2 frees the reply.
ORVIX_HOST_API std::uint8_t* vl_settings(std::int32_t mode, std::uint8_t* buffer,
                                         std::size_t length) noexcept {
  return host::runRequestEntry(mode, buffer, length, [](std::string_view request) {
    std::vector<std::string> ips;
    for (auto& address : host::localAddresses()) ips.push_back(std::move(address.text));
    return host::answerSettingsRequest(request, host::libraryDataFolder(), ips);
  });
}
