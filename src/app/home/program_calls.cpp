#include "app/home/program_calls.h"

#include <dlfcn.h>

#include <cstdint>
#include <utility>

#include "app/net/endpoint.h"
#include "app/net/login_target.h"

namespace home {
namespace {

// The exports' own types: a call through another function type is undefined (the switches
// answer whether they posted; that answer is not needed here).
using SwitchExport = std::int32_t (*)(std::int32_t);
using OnCloseExport = void (*)(CloseCallback);

// The executable's symbol `name`, looked up now; null when it is not exported.
void* lookup(const char* name) {
  void* self = ::dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD);
  if (self == nullptr) return nullptr;
  void* symbol = ::dlsym(self, name);
  ::dlclose(self);
  return symbol;
}

template <class Fn>
Fn bound(const char* name) {
  return reinterpret_cast<Fn>(lookup(name));
}

struct Hooks {
  std::function<void()> observed;
  std::function<void()> replace;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

ProgramFlags& ProgramFlags::instance() {
  static ProgramFlags state;
  return state;
}

bool hasExport(const char* name) { return lookup(name) != nullptr; }

bool canFullscreen() { return hasExport(kFullscreenExport); }

bool fullscreen() { return ProgramFlags::instance().fullscreen(); }

void toggleFullscreen() {
  const auto call = bound<SwitchExport>(kFullscreenExport);
  if (call == nullptr) return;
  ProgramFlags& state = ProgramFlags::instance();
  call(state.fullscreen_ ? 0 : 1);
  state.fullscreen_ = !state.fullscreen_;
  emit state.fullscreenChanged(state.fullscreen_);
}

void setRemoteKeyboard(bool on) {
  ProgramFlags& state = ProgramFlags::instance();
  if (state.lastRemoteKeyboard_ == on) return;
  const auto call = bound<SwitchExport>(kRemoteKeyboardExport);
  if (call == nullptr) return;
  call(on ? 1 : 0);
  state.lastRemoteKeyboard_ = on;
}

bool notifyOnClose(CloseCallback callback) {
  const auto call = bound<OnCloseExport>(kOnCloseExport);
  if (call == nullptr) return false;
  call(callback);
  return true;
}

void setObservedHook(std::function<void()> hook) { hooks().observed = std::move(hook); }

void setReplaceCallback(std::function<void()> callback) { hooks().replace = std::move(callback); }

void observed() {
  if (const auto hook = hooks().observed) hook();  // a copy: the hook may clear itself
}

std::function<void()> replaceInvite() {
  const QString viewed = connection::endpoint();
  if (viewed.startsWith(QLatin1String("orvix+tls://")) || connection::relayMatch(viewed)) {
    return hooks().replace;
  }
  return {};
}

void resetShellForTests() {
  ProgramFlags& state = ProgramFlags::instance();
  state.fullscreen_ = false;
  state.lastRemoteKeyboard_.reset();
  hooks() = {};
}

ShellDesktopCalls& shellDesktopCalls() {
  static ShellDesktopCalls calls;
  return calls;
}

}  // namespace home
