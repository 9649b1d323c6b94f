/*
 * Reads a window's controls out of the AT-SPI tree into JSON. forWindow uses X11 once to learn the
 * window's process and whether a bus exists; each controls() call then takes the process-wide
 * mutex, initialises the library if needed, finds the window's element with findWindow or reuses
 * the cached one, and lets a fresh Walk collect the list. The outcome of the walk decides what
 * happens to the cached element: a quick failure at the top drops it and searches once more, while
 * a slow failure gives an empty list.
 */
#include "host/ai_atspi.h"

#include <atspi/atspi.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "host/x11/display.h"
#include "host/x11/windows.h"
#include "protocol/limits.h"

namespace host {

namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 40;
constexpr int kMaxVisits = 5000;
constexpr std::chrono::milliseconds kWalkBudget{2000};
// Applies to each AT-SPI call, and kSlowCall is half of it, 250 ms: a call that fails after 3 ms
// means the element is gone, one that fails after 500 ms means the application is not responding.
constexpr gint kCallTimeoutMs = 500;
// A failed call that took this long was a time-out: the application does not answer.
constexpr std::chrono::milliseconds kSlowCall{kCallTimeoutMs / 2};

// One mutex for all AtspiControls objects, because the library's connection and caches belong to
// the process, not to an object.
std::mutex& atspiMutex() {
  static std::mutex m;
  return m;
}

bool nonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Whether the desktop of `display` has an accessibility bus the AT-SPI library would use
// without starting anything.
bool accessibilityBus(x11::Display& display) {
  if (nonEmptyEnv("AT_SPI_BUS_ADDRESS") || nonEmptyEnv("DBUS_SESSION_BUS_ADDRESS")) return true;
  const xcb_atom_t atom = display.atom("AT_SPI_BUS");
  if (atom == XCB_ATOM_NONE) return false;
  // Asks for zero bytes of data: the reply's type alone tells whether the property exists, as it
  // is XCB_ATOM_NONE when it does not.
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(display.connection(), 0, display.root(), atom, XCB_ATOM_ANY, 0, 0);
  const x11::ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(display.connection(), cookie, nullptr));
  return reply && reply->type != XCB_ATOM_NONE;
}

std::uint32_t windowPid(x11::Display& display, std::uint32_t xid) {
  const xcb_atom_t atom = display.atom("_NET_WM_PID");
  if (atom == XCB_ATOM_NONE) return 0;
  const xcb_get_property_cookie_t cookie =
      xcb_get_property(display.connection(), 0, xid, atom, XCB_ATOM_CARDINAL, 0, 1);
  const x11::ReplyPtr<xcb_get_property_reply_t> reply(
      xcb_get_property_reply(display.connection(), cookie, nullptr));
  // The cast below reads four bytes, so anything but a single 32-bit value is treated as an
  // unknown process (0).
  if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 4) return 0;
  return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// A GObject reference, or an AT-SPI string, released when it goes out of scope.
struct Unref {
  void operator()(gpointer p) const {
    if (p != nullptr) g_object_unref(p);
  }
};
template <class T>
using Ref = std::unique_ptr<T, Unref>;

// GLib allocations must go back through g_free, not delete; this serves both strings and the
// AtspiRect in describe().
struct GFree {
  void operator()(gpointer p) const { g_free(p); }
};
using GText = std::unique_ptr<gchar, GFree>;

// Calls that fail leave their error here; it is dropped at once.
class Error {
 public:
  ~Error() { clear(); }
  // Drops the previous error first, since GLib expects the pointed-to GError* to be null on entry.
  // One Error can therefore serve several calls in turn, and set() speaks for the latest one.
  GError** out() {
    clear();
    return &error_;
  }
  bool set() const { return error_ != nullptr; }

 private:
  void clear() {
    if (error_ != nullptr) g_error_free(error_);
    error_ = nullptr;
  }
  GError* error_ = nullptr;
};

// Takes ownership of `raw` and frees it after copying; null becomes an empty string.
std::string text(gchar* raw) {
  const GText owned(raw);
  return raw != nullptr ? std::string(raw) : std::string();
}

bool initialised() {
  // Runs once per process and remembers the result, so a failed start is not retried. atspi_init
  // returns 1 when the library was already initialised, which counts as success.
  static const bool ok = [] {
    const int r = atspi_init();
    atspi_set_timeout(kCallTimeoutMs, kCallTimeoutMs);
    return r == 0 || r == 1;
  }();
  return ok;
}

// Lets the AT-SPI library handle what its connections received, when no one else runs
// the default main context.
void pump() {
  // FALSE keeps each iteration from blocking, and the cap of 64 keeps a steady stream of events
  // from holding the caller here.
  for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i) {
  }
}

// One bounded, depth-first traversal. The deadline, the visit count and the stop flag are shared
// by the whole recursion, so a Walk is used once and then discarded.
class Walk {
 public:
  Walk() : until_(std::chrono::steady_clock::now() + kWalkBudget) {}

  // Walks below `node`; false when the walk had to stop because the application does
  // not answer (stopped()) or `node`, the top, is gone. A walk whose time is up keeps
  // what it has found.
  bool visit(AtspiAccessible* node, int depth) {
    if (stopped_ || depth > kMaxDepth || visits_ >= kMaxVisits ||
        out.size() >= protocol::kMaxControls || std::chrono::steady_clock::now() > until_) {
      return !stopped_;
    }
    ++visits_;
    // An element that is not showing cuts off its whole subtree, not just itself.
    const Ref<AtspiStateSet> states(atspi_accessible_get_state_set(node));
    if (!states || !atspi_state_set_contains(states.get(), ATSPI_STATE_SHOWING)) return true;
    // Depth 0 is the window itself: it is walked but not listed.
    if (depth > 0) describe(node, states.get());
    Error error;
    const auto began = std::chrono::steady_clock::now();
    const gint children = atspi_accessible_get_child_count(node, error.out());
    if (error.set()) {
      // describe() may already have set the flag for this node; a quick failure here must not
      // clear it.
      stopped_ = stopped_ || std::chrono::steady_clock::now() - began >= kSlowCall;
      // A quick failure below the top only loses that branch. At depth 0 it returns false with
      // stopped() still false, which tells controls() to look the window up again.
      return !stopped_ && depth > 0;
    }
    for (gint i = 0; !stopped_ && i < children; ++i) {
      Error childError;
      const Ref<AtspiAccessible> child(
          atspi_accessible_get_child_at_index(node, i, childError.out()));
      // The result can be ignored: a stop is carried by stopped_, which ends the loops at every
      // level.
      if (child) visit(child.get(), depth + 1);
    }
    return !stopped_;
  }

  bool stopped() const { return stopped_; }

  Json out = Json::array();

 private:
  void describe(AtspiAccessible* node, AtspiStateSet* states) {
    Error error;
    const auto began = std::chrono::steady_clock::now();
    const std::string name = text(atspi_accessible_get_name(node, error.out()));
    if (error.set()) {
      stopped_ = std::chrono::steady_clock::now() - began >= kSlowCall;
      return;
    }
    const std::string roleName = text(atspi_accessible_get_role_name(node, error.out()));
    // A text field is written to; everything else that has actions is clicked.
    Json actions = Json::array();
    const Ref<AtspiEditableText> edit(atspi_accessible_get_editable_text_iface(node));
    // The interface alone is not enough: an element without the EDITABLE state goes on to the
    // action test and may still be listed with "invoke".
    if (edit && atspi_state_set_contains(states, ATSPI_STATE_EDITABLE)) {
      actions.push_back("set_text");
    } else if (const Ref<AtspiAction> action(atspi_accessible_get_action_iface(node)); action) {
      if (atspi_action_get_n_actions(action.get(), error.out()) > 0) actions.push_back("invoke");
    }
    // Nameless containers without actions are left out of the list, but visit() still descends
    // into their children.
    if (name.empty() && actions.empty()) return;
    const Ref<AtspiComponent> component(atspi_accessible_get_component_iface(node));
    if (!component) return;
    AtspiRect* raw =
        atspi_component_get_extents(component.get(), ATSPI_COORD_TYPE_SCREEN, error.out());
    const std::unique_ptr<AtspiRect, GFree> rect(raw);
    if (!rect || rect->width <= 0 || rect->height <= 0) return;

    Json control = Json::object();
    const char* path = ATSPI_OBJECT(node)->path;
    // Without an object path the control's position in the list serves as its id, such as "3" for
    // the fourth entry.
    control["id"] = path != nullptr ? std::string(path) : std::to_string(out.size());
    control["role"] = roleName;
    control["name"] = name;
    control["enabled"] = atspi_state_set_contains(states, ATSPI_STATE_ENABLED) != FALSE;
    control["actions"] = std::move(actions);
    control["rect"] = Json::array({rect->x, rect->y, rect->width, rect->height});
    Json flags = Json::array();
    static constexpr std::pair<AtspiStateType, std::string_view> kStates[] = {
        {ATSPI_STATE_CHECKED, "checked"},   {ATSPI_STATE_EXPANDED, "expanded"},
        {ATSPI_STATE_FOCUSED, "focused"},   {ATSPI_STATE_PRESSED, "pressed"},
        {ATSPI_STATE_SELECTED, "selected"}, {ATSPI_STATE_EDITABLE, "editable"}};
    for (const auto& [state, label] : kStates) {
      if (atspi_state_set_contains(states, state)) flags.push_back(label);
    }
    control["states"] = std::move(flags);
    out.push_back(std::move(control));
  }

  std::chrono::steady_clock::time_point until_;
  int visits_ = 0;
  bool stopped_ = false;
};

// The top-level element of the application that shows the window.
Ref<AtspiAccessible> findWindow(std::uint32_t pid, std::string_view title) {
  // Goes through the applications on the desktop. With a known pid, those of other processes are
  // skipped; with pid 0, each application is tried and only an exact title match counts.
  const Ref<AtspiAccessible> desktop(atspi_get_desktop(0));
  if (!desktop) return nullptr;
  Error error;
  const gint apps = atspi_accessible_get_child_count(desktop.get(), error.out());
  for (gint a = 0; !error.set() && a < apps; ++a) {
    Error appError;
    Ref<AtspiAccessible> app(atspi_accessible_get_child_at_index(desktop.get(), a, appError.out()));
    if (!app) continue;
    const bool sameProcess =
        pid != 0 && atspi_accessible_get_process_id(app.get(), appError.out()) == pid;
    if (pid != 0 && !sameProcess) continue;
    // Drops cached data so that the window count and titles compared below are current.
    atspi_accessible_clear_cache(app.get());
    const gint windows = atspi_accessible_get_child_count(app.get(), appError.out());
    Ref<AtspiAccessible> only;
    for (gint w = 0; w < windows; ++w) {
      Error windowError;
      Ref<AtspiAccessible> window(
          atspi_accessible_get_child_at_index(app.get(), w, windowError.out()));
      if (!window) continue;
      if (text(atspi_accessible_get_name(window.get(), windowError.out())) == title) return window;
      // A fallback for a title that differs from the X window's: it is used only when the process
      // matched and has exactly one top-level element, so there is no doubt which one is meant.
      if (windows == 1) only = std::move(window);
    }
    if (sameProcess && only) return only;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<AtspiControls> AtspiControls::forWindow(std::uint32_t xid,
                                                        const std::string& display) {
  auto opened = x11::Display::open(display);
  if (!opened) return nullptr;
  auto window = x11::describeWindow(*opened.value(), xid);
  if (!window) return nullptr;
  const bool bus = accessibilityBus(*opened.value());
  return std::unique_ptr<AtspiControls>(new AtspiControls(windowPid(*opened.value(), xid), bus));
}

AtspiControls::~AtspiControls() {
  // Releasing the element calls into the library, so it needs the same lock as a walk.
  std::lock_guard<std::mutex> lock(atspiMutex());
  window_.reset();
}

Json AtspiControls::controls(std::string_view title) {
  if (!bus_) return Json::array();
  std::lock_guard<std::mutex> lock(atspiMutex());
  if (!initialised()) return Json::array();
  pump();
  // The window found last time, read afresh; found again when it no longer answers.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (!window_) {
      Ref<AtspiAccessible> found = findWindow(pid_, title);
      if (!found) return Json::array();
      // The reference moves into a shared_ptr<void> with its own deleter, which keeps AT-SPI types
      // out of the header.
      window_ = std::shared_ptr<void>(found.release(), [](void* p) { g_object_unref(p); });
    }
    auto* window = static_cast<AtspiAccessible*>(window_.get());
    atspi_accessible_clear_cache(window);
    Walk walk;
    // Also taken when a limit ended the walk, so the list may be partial.
    if (walk.visit(window, 0)) return std::move(walk.out);
    if (walk.stopped()) return Json::array();  // the application does not answer
    window_.reset();
  }
  return Json::array();
}

}  // namespace host
