#include "host/x11/key_action.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "host/x11/display.h"
#include "host/x11/xkb_header.h"

namespace host::x11 {

namespace {

constexpr std::size_t kActionBytes = 8;
constexpr std::uint16_t kUseCoreKeyboard = XCB_XKB_ID_USE_CORE_KBD;
// The server answers at once, but a loaded machine may keep it waiting; one that does not
// answer in this time is given up on.
constexpr int kIoMillis = 10000;

// The SetMap request that gives `keycode` the actions `actions` (8 bytes each), on the
// core keyboard and with it every keyboard attached to it.
std::vector<std::uint8_t> setActionsRequest(std::uint8_t major, const xcb_setup_t* setup,
                                            xcb_keycode_t keycode,
                                            const std::vector<std::uint8_t>& actions) {
  std::vector<std::uint8_t> r(36, 0);
  const auto put16 = [&r](std::size_t at, std::uint16_t v) { std::memcpy(&r[at], &v, 2); };
  r[0] = major;
  r[1] = XCB_XKB_SET_MAP;
  put16(4, kUseCoreKeyboard);
  put16(6, XCB_XKB_MAP_PART_KEY_ACTIONS);
  r[10] = setup->min_keycode;
  r[11] = setup->max_keycode;
  r[18] = keycode;                                                       // firstKeyAct
  r[19] = 1;                                                             // nKeyActs
  put16(20, static_cast<std::uint16_t>(actions.size() / kActionBytes));  // totalActs
  // The key's action count, padded to four bytes, then its actions.
  r.push_back(static_cast<std::uint8_t>(actions.size() / kActionBytes));
  r.insert(r.end(), 3, 0);
  r.insert(r.end(), actions.begin(), actions.end());
  put16(2, static_cast<std::uint16_t>(r.size() / 4));
  return r;
}

// The actions of `keycode` (8 bytes each; none when the key has none), read on `c`.
std::optional<std::vector<std::uint8_t>> actionsOf(xcb_connection_t* c, xcb_keycode_t keycode) {
  ReplyPtr<xcb_xkb_get_map_reply_t> map(
      xcb_xkb_get_map_reply(c,
                            xcb_xkb_get_map(c, kUseCoreKeyboard, 0, XCB_XKB_MAP_PART_KEY_ACTIONS, 0,
                                            0, 0, 0, keycode, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0),
                            nullptr));
  if (!map || map->firstKeyAction != keycode || map->nKeyActions != 1) return std::nullopt;
  const auto* data = static_cast<const std::uint8_t*>(xcb_xkb_get_map_map(map.get()));
  const std::size_t count = data[0];
  const std::size_t available = std::size_t{map->length} * 4 - 4;  // the counts' padding
  if (count != map->totalActions || count * kActionBytes > available) return std::nullopt;
  return std::vector<std::uint8_t>(data + 4, data + 4 + count * kActionBytes);
}

// --- What follows also runs in the guardian after fork: system calls only. ---

bool waitFor(int fd, short events) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, kIoMillis) == 1 && (p.revents & events) != 0;
}

bool sendAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (!waitFor(fd, POLLOUT)) return false;
    const ssize_t n = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool readAll(int fd, std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    if (!waitFor(fd, POLLIN)) return false;
    const ssize_t n = ::recv(fd, bytes, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

bool skip(int fd, std::size_t size) {
  std::uint8_t sink[256];
  while (size > 0) {
    const std::size_t n = size < sizeof sink ? size : sizeof sink;
    if (!readAll(fd, sink, n)) return false;
    size -= n;
  }
  return true;
}

// Sends `request` with a GetInputFocus behind it and reads up to that one's reply: true
// when the server took the request without an error. Nothing else on the connection asks
// for replies, so the first reply is that of GetInputFocus.
bool sendAndSync(int fd, const std::vector<std::uint8_t>& request) {
  static constexpr std::uint8_t kGetInputFocus[4] = {43, 0, 1, 0};
  if (!sendAll(fd, request.data(), request.size()) || !sendAll(fd, kGetInputFocus, 4)) {
    return false;
  }
  bool ok = true;
  for (;;) {
    std::uint8_t head[32];
    if (!readAll(fd, head, sizeof head)) return false;
    std::uint32_t extra = 0;
    std::memcpy(&extra, head + 4, 4);
    if (head[0] == 0) {
      ok = false;  // the request's error
    } else if (head[0] == 1) {
      return skip(fd, std::size_t{extra} * 4) && ok;
    } else if ((head[0] & 0x7F) == XCB_GE_GENERIC) {
      if (!skip(fd, std::size_t{extra} * 4)) return false;
    }
  }
}

void closeAllBut(int a, int b) {
  const int low = a < b ? a : b;
  const int high = a < b ? b : a;
  const auto closeRange = [](unsigned first, unsigned last) {
    if (first > last) return true;
    return ::syscall(SYS_close_range, first, last, 0) == 0;
  };
  const bool closed = closeRange(0, static_cast<unsigned>(low) - 1) &&
                      closeRange(static_cast<unsigned>(low) + 1, static_cast<unsigned>(high) - 1) &&
                      closeRange(static_cast<unsigned>(high) + 1, ~0u);
  if (closed) return;
  rlimit limit{};
  const rlim_t most = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 ? limit.rlim_cur : 1024;
  for (rlim_t fd = 0; fd < most && fd < 65536; ++fd) {
    if (static_cast<int>(fd) != a && static_cast<int>(fd) != b) ::close(static_cast<int>(fd));
  }
}

// The guardian: waits until the pipe closes, then restores the key. It leaves the
// session, so the terminal's Ctrl+C or hang-up that ends the program does not end it too,
// and it ends by itself when the X server goes away.
[[noreturn]] void guard(int pipeFd, int xFd, const std::vector<std::uint8_t>& restore) {
  ::setsid();
  closeAllBut(pipeFd, xFd);
  for (;;) {
    // The connection is watched for a hang-up only: its replies belong to the program
    // until the pipe closes.
    pollfd fds[2] = {{pipeFd, POLLIN, 0}, {xFd, 0, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) {
      std::uint8_t byte = 0;
      const ssize_t n = ::read(pipeFd, &byte, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n > 0) continue;  // nothing is ever written; only the close counts
      sendAndSync(xFd, restore);
      break;
    }
    if ((fds[1].revents & (POLLHUP | POLLERR)) != 0) break;  // the server and its keymap are gone
  }
  ::_exit(0);
}

}  // namespace

std::unique_ptr<KeyActionLease> KeyActionLease::take(const std::string& display,
                                                     xcb_keycode_t keycode) {
  xcb_connection_t* c = xcb_connect(display.empty() ? nullptr : display.c_str(), nullptr);
  if (c == nullptr || xcb_connection_has_error(c) != 0) {
    if (c != nullptr) xcb_disconnect(c);
    return nullptr;
  }
  std::unique_ptr<KeyActionLease> lease(new KeyActionLease);
  lease->connection_ = c;
  const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(c, &xcb_xkb_id);
  if (xkb == nullptr || xkb->present == 0) return nullptr;
  ReplyPtr<xcb_xkb_use_extension_reply_t> used(xcb_xkb_use_extension_reply(
      c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr));
  if (!used || used->supported == 0) return nullptr;
  const std::optional<std::vector<std::uint8_t>> actions = actionsOf(c, keycode);
  if (!actions) return nullptr;
  std::vector<std::uint8_t> plain = *actions;
  bool lent = false;
  for (std::size_t at = 0; at < plain.size(); at += kActionBytes) {
    if (plain[at] != XCB_XKB_SA_TYPE_SWITCH_SCREEN) continue;
    std::fill_n(plain.begin() + static_cast<std::ptrdiff_t>(at), kActionBytes, 0);  // no action
    lent = true;
  }
  if (!lent) return nullptr;
  const xcb_setup_t* setup = xcb_get_setup(c);
  lease->restore_ = setActionsRequest(xkb->major_opcode, setup, keycode, *actions);
  const std::vector<std::uint8_t> install =
      setActionsRequest(xkb->major_opcode, setup, keycode, plain);

  // From here on the connection carries raw requests only: xcb has nothing in flight.
  const int xFd = xcb_get_file_descriptor(c);
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return nullptr;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[1]);
    guard(fds[0], xFd, lease->restore_);
  }
  ::close(fds[0]);
  if (pid < 0) {
    ::close(fds[1]);
    return nullptr;
  }
  lease->pipe_ = fds[1];
  lease->guardian_ = pid;
  // Should the install fail, the destructor still has the guardian put the key back.
  if (!sendAndSync(xFd, install)) return nullptr;
  return lease;
}

KeyActionLease::~KeyActionLease() {
  if (guardian_ > 0) {
    ::close(pipe_);  // the guardian restores the key and exits
    // Its own waits end within two of the server's time-outs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(25);
    int status = 0;
    while (::waitpid(guardian_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(guardian_, SIGKILL);
        ::waitpid(guardian_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Only now: closing the connection shuts the socket down for the guardian too.
  if (connection_ != nullptr) xcb_disconnect(connection_);
}

}  // namespace host::x11
