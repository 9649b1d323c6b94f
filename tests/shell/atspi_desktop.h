// A private accessibility desktop for a test and a small AT-SPI client over it: a session
// bus of the test's own (its sockets in a temporary folder) brings up the accessibility
// bus on the first request for its address, and a program started afterwards with
// QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 exports its controls there. The client finds a
// program's controls by process and accessible name and acts on them as a screen reader
// does: actions by name, states, text read and set.
//
// The test process becomes the parent of what the buses start (a subreaper) and waits for
// all of it once the buses are gone, so nothing outlives the test. One desktop per process.
#pragma once

#include <atspi/atspi.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "shell/dbus_daemon.h"

namespace shelltest {

// A GObject reference, dropped with the holder.
struct GObjectUnref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using AtspiRef = std::unique_ptr<T, GObjectUnref>;
using Element = AtspiRef<AtspiAccessible>;

class AtspiDesktop {
 public:
  // Sets DISPLAY, XDG_RUNTIME_DIR and the bus address in this process's environment
  // (programs started afterwards inherit them) and starts the buses.
  AtspiDesktop(const std::string& display, const std::string& runtimeFolder) {
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    ::setenv("DISPLAY", display.c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtimeFolder.c_str(), 1);
    ::setenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1", 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    bus_ = std::make_unique<DbusDaemon>();
    if (bus_->address().empty()) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    ready_ = atspi_init() >= 0;
    if (ready_) atspi_set_timeout(5000, 10000);
  }
  ~AtspiDesktop() {
    bus_.reset();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < until) {
      const pid_t pid = waitpid(-1, nullptr, WNOHANG);
      if (pid < 0) break;  // no child left
      if (pid == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
  }
  AtspiDesktop(const AtspiDesktop&) = delete;
  AtspiDesktop& operator=(const AtspiDesktop&) = delete;

  bool ready() const { return ready_; }

  // The accessible application of process `pid`, once it has registered.
  static Element application(pid_t pid) {
    Element desktop(atspi_get_desktop(0));
    const int count = atspi_accessible_get_child_count(desktop.get(), nullptr);
    for (int i = 0; i < count; ++i) {
      Element app(atspi_accessible_get_child_at_index(desktop.get(), i, nullptr));
      if (app && atspi_accessible_get_process_id(app.get(), nullptr) == static_cast<guint>(pid)) {
        return app;
      }
    }
    return nullptr;
  }

 private:
  std::unique_ptr<DbusDaemon> bus_;
  bool ready_ = false;
};

inline std::string nameOf(AtspiAccessible* e) {
  gchar* name = atspi_accessible_get_name(e, nullptr);
  std::string text = name != nullptr ? name : "";
  g_free(name);
  return text;
}

inline bool hasState(AtspiAccessible* e, AtspiStateType state) {
  atspi_accessible_clear_cache(e);
  AtspiRef<AtspiStateSet> states(atspi_accessible_get_state_set(e));
  return states && atspi_state_set_contains(states.get(), state);
}

// What else an element must be besides its name (a field beside its label of the same
// name: editable).
using Also = std::function<bool(AtspiAccessible*)>;
inline bool anything(AtspiAccessible*) { return true; }
inline bool editable(AtspiAccessible* e) { return hasState(e, ATSPI_STATE_EDITABLE); }
inline Also ofRole(AtspiRole role) {
  return [role](AtspiAccessible* e) { return atspi_accessible_get_role(e, nullptr) == role; };
}

// The first showing element under `root` named `name` (any name when empty; depth first)
// that is also `also`.
inline Element findNamed(AtspiAccessible* root, const std::string& name, const Also& also,
                         int depth = 0) {
  if (depth > 40) return nullptr;
  const int count = atspi_accessible_get_child_count(root, nullptr);
  for (int i = 0; i < count && i < 500; ++i) {
    Element child(atspi_accessible_get_child_at_index(root, i, nullptr));
    if (!child) continue;
    if (!hasState(child.get(), ATSPI_STATE_SHOWING)) continue;
    if ((name.empty() || nameOf(child.get()) == name) && also(child.get())) return child;
    if (Element found = findNamed(child.get(), name, also, depth + 1)) return found;
  }
  return nullptr;
}

// Waits for the element named `name` in the application `app`, reading the tree afresh.
inline Element waitForNamed(AtspiAccessible* app, const std::string& name,
                            const Also& also = anything,
                            std::chrono::seconds limit = std::chrono::seconds(30)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    atspi_accessible_clear_cache(app);
    if (Element found = findNamed(app, name, also)) return found;
    if (std::chrono::steady_clock::now() >= until) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// Does the element's action named `action` ("Press", "Toggle", …); false when it has none.
inline bool act(AtspiAccessible* e, const std::string& action) {
  AtspiRef<AtspiAction> actions(atspi_accessible_get_action_iface(e));
  if (!actions) return false;
  const int count = atspi_action_get_n_actions(actions.get(), nullptr);
  for (int i = 0; i < count; ++i) {
    gchar* name = atspi_action_get_action_name(actions.get(), i, nullptr);
    const bool match = name != nullptr && action == name;
    g_free(name);
    if (match) return atspi_action_do_action(actions.get(), i, nullptr);
  }
  return false;
}

// Sets the whole text of an editable element, as a screen reader's "set value" does.
inline bool setText(AtspiAccessible* e, const std::string& text) {
  AtspiRef<AtspiEditableText> edit(atspi_accessible_get_editable_text_iface(e));
  return edit && atspi_editable_text_set_text_contents(edit.get(), text.c_str(), nullptr);
}

inline std::optional<std::string> textOf(AtspiAccessible* e) {
  atspi_accessible_clear_cache(e);
  AtspiRef<AtspiText> text(atspi_accessible_get_text_iface(e));
  if (!text) return std::nullopt;
  gchar* all = atspi_text_get_text(text.get(), 0, -1, nullptr);
  if (all == nullptr) return std::nullopt;
  std::string value = all;
  g_free(all);
  return value;
}

}  // namespace shelltest
