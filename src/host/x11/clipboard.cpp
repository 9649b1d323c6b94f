/*
 * Works one X connection from two sides: callers' threads send requests and wait, while serve()
 * takes the events on the object's own thread. A read asks the owner to convert the selection and
 * sleeps until received() hands the text over; set() stores a text and claims the selection, and
 * answer() gives that text to other clients. The text and the state of a waiting read are shared
 * under mutex_. The thread starts last in open() and is joined before the window is destroyed.
 */
#include "host/x11/clipboard.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>

namespace host::x11 {

Result<std::unique_ptr<Clipboard>> Clipboard::open(const std::string& display) {
  auto opened = Display::open(display);
  if (!opened) return opened.error();
  // From here an early return destroys a half-built board; the destructor therefore tests wake_,
  // thread_ and window_ before using them.
  std::unique_ptr<Clipboard> board(new Clipboard);
  board->display_ = std::move(opened.value());
  Display& d = *board->display_;
  // Atoms are interned here, before the thread starts: the display's cache is not shared.
  board->clipboard_ = d.atom("CLIPBOARD");
  board->utf8_ = d.atom("UTF8_STRING");
  board->targets_ = d.atom("TARGETS");
  board->property_ = d.atom("VELMORA_CLIPBOARD");
  if (board->clipboard_ == XCB_ATOM_NONE || board->utf8_ == XCB_ATOM_NONE ||
      board->targets_ == XCB_ATOM_NONE || board->property_ == XCB_ATOM_NONE) {
    return X11Error::request_failed;
  }
  xcb_connection_t* c = d.connection();
  board->window_ = xcb_generate_id(c);
  ReplyPtr<xcb_generic_error_t> error(xcb_request_check(
      c, xcb_create_window_checked(c, 0, board->window_, d.root(), -10, -10, 1, 1, 0,
                                   XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr)));
  if (error) {
    // No window came of this id, so the destructor must not destroy it.
    board->window_ = 0;
    return X11Error::request_failed;
  }
  // Told when another client takes the clipboard over, so copies are noticed without
  // asking the owner again and again. Without XFixes copies are not noticed.
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  if (xfixes != nullptr && xfixes->present) {
    ReplyPtr<xcb_xfixes_query_version_reply_t> version(
        xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 4, 0), nullptr));
    if (version) {
      // The server assigns extension events their numbers, so the type is an offset from its base:
      // with a first_event of 87 and offset 0 it is 87.
      board->ownerChanged_ = xfixes->first_event + XCB_XFIXES_SELECTION_NOTIFY;
      xcb_xfixes_select_selection_input(c, board->window_, board->clipboard_,
                                        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
      xcb_flush(c);
    }
  }
  board->wake_ = eventfd(0, EFD_CLOEXEC);
  if (board->wake_ < 0) return X11Error::request_failed;
  Clipboard* self = board.get();
  // The thread may use a plain pointer because the destructor joins it before the members go.
  board->thread_ = std::thread([self] { self->serve(); });
  return board;
}

Clipboard::~Clipboard() {
  // The write wakes serve() from a poll without timeout. The descriptor is closed only after the
  // join, since the thread polls it until then.
  if (wake_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (wake_ >= 0) close(wake_);
  if (display_ && window_ != 0) {
    xcb_destroy_window(display_->connection(), window_);
    display_->sync();
  }
}

std::optional<std::string> Clipboard::read(std::chrono::milliseconds timeout) {
  // Reads share one property and one set of waiting_, done_ and received_. mutex_ alone would not
  // keep them apart, as the wait below releases it.
  std::lock_guard one_read(reading_);
  xcb_connection_t* c = display_->connection();
  // The server's word on who owns the clipboard: a SelectionClear still on its way must not
  // let us answer our own old text.
  ReplyPtr<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
  std::unique_lock lock(mutex_);
  // Our own text needs no conversion. When another client owns the selection, the old text still
  // in owned_ is passed over.
  if (owner && owner->owner == window_ && owned_) return owned_;
  // The state is reset before the request leaves, and the lock is held until the wait, so a quick
  // answer cannot be wiped or missed.
  waiting_ = true;
  done_ = false;
  received_.reset();
  xcb_convert_selection(c, window_, clipboard_, utf8_, property_, XCB_CURRENT_TIME);
  xcb_flush(c);
  // With no owner the server itself sends a notify without a property, so the read ends before the
  // timeout.
  answered_.wait_for(lock, timeout, [this] { return done_; });
  waiting_ = false;
  return done_ ? std::move(received_) : std::nullopt;
}

bool Clipboard::set(std::string text) {
  // 65536 bytes pass; 65537 are refused, and the clipboard stays as it was.
  if (text.size() > kMaxText) return false;
  xcb_connection_t* c = display_->connection();
  {
    // The text is stored before the claim, because a request for it may come as soon as the server
    // names this window the owner. The lock ends here so that serve() can answer during the round
    // trip below.
    std::lock_guard lock(mutex_);
    owned_ = std::move(text);
  }
  xcb_set_selection_owner(c, window_, clipboard_, XCB_CURRENT_TIME);
  // Claiming a selection has no reply of its own, so the outcome is learnt by asking for the
  // owner.
  ReplyPtr<xcb_get_selection_owner_reply_t> owner(
      xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, clipboard_), nullptr));
  if (owner && owner->owner == window_) return true;
  std::lock_guard lock(mutex_);
  owned_.reset();
  return false;
}

void Clipboard::serve() {
  xcb_connection_t* c = display_->connection();
  for (;;) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      // The top bit marks an event sent by another client, as an owner's SelectionNotify is;
      // without the mask it would match no case.
      const int type = event->response_type & 0x7F;
      if (ownerChanged_ != 0 && type == ownerChanged_) {
        const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
        // Neither our own set() nor a selection left without an owner counts as a copy.
        if (notify->owner != window_ && notify->owner != XCB_WINDOW_NONE) ++copies_;
        std::free(event);
        continue;
      }
      switch (type) {
        case XCB_SELECTION_REQUEST:
          answer(*reinterpret_cast<xcb_selection_request_event_t*>(event));
          break;
        case XCB_SELECTION_CLEAR: {
          std::lock_guard lock(mutex_);
          owned_.reset();  // another client owns the clipboard now
          break;
        }
        case XCB_SELECTION_NOTIFY:
          received(*reinterpret_cast<xcb_selection_notify_event_t*>(event));
          break;
        default:
          break;
      }
      std::free(event);
    }
    if (xcb_connection_has_error(c) != 0) return;
    pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0}, {wake_, POLLIN, 0}};
    // An interrupted poll goes round again, past the check of the connection.
    if (poll(fds, 2, -1) < 0) continue;
    if ((fds[1].revents & POLLIN) != 0) return;
  }
}

// Refused requests get a notify too, with no property, so the requestor need not wait for its own
// timeout.
void Clipboard::answer(const xcb_selection_request_event_t& request) {
  xcb_connection_t* c = display_->connection();
  // Old clients name no property: the target's name is used then.
  xcb_atom_t property = request.property == XCB_ATOM_NONE ? request.target : request.property;
  {
    // Held while the bytes are handed to xcb, so set() cannot replace the text halfway.
    std::lock_guard lock(mutex_);
    if (!owned_ || request.selection != clipboard_) {
      property = XCB_ATOM_NONE;
    } else if (request.target == targets_) {
      const xcb_atom_t offered[] = {targets_, utf8_};
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM, 32,
                          2, offered);
    } else if (request.target == utf8_) {
      xcb_change_property(c, XCB_PROP_MODE_REPLACE, request.requestor, property, utf8_, 8,
                          static_cast<std::uint32_t>(owned_->size()), owned_->data());
    } else {
      property = XCB_ATOM_NONE;  // text only
    }
  }
  xcb_selection_notify_event_t notify{};
  notify.response_type = XCB_SELECTION_NOTIFY;
  notify.time = request.time;
  notify.requestor = request.requestor;
  notify.selection = request.selection;
  notify.target = request.target;
  notify.property = property;
  // xcb_send_event reads 32 bytes, but the notify has only 24; the zeroed buffer fills the rest.
  char event[32] = {};
  static_assert(sizeof notify <= sizeof event);
  std::memcpy(event, &notify, sizeof notify);
  xcb_send_event(c, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, event);
  xcb_flush(c);
}

void Clipboard::received(const xcb_selection_notify_event_t& notify) {
  std::optional<std::string> text;
  xcb_connection_t* c = display_->connection();
  // The length is asked for in units of 4 bytes: 65536 / 4 + 1 = 16385 units, or 65540 bytes.
  // Whatever is left beyond that shows in bytes_after and refuses the text.
  if (notify.property != XCB_ATOM_NONE) {
    // One request reads it all and deletes the property; an incremental answer has
    // another type and is refused.
    ReplyPtr<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c,
                               xcb_get_property(c, 1, window_, notify.property,
                                                XCB_GET_PROPERTY_TYPE_ANY, 0, kMaxText / 4 + 1),
                               nullptr));
    if (reply && reply->type == utf8_ && reply->format == 8 && reply->bytes_after == 0) {
      const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
      text.emplace(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }
  }
  // Locked only after the round trip for the property, so it holds up no other thread. An empty
  // property of the right type gives an empty text, not a missing one.
  std::lock_guard lock(mutex_);
  if (!waiting_) return;  // the read gave up already
  received_ = std::move(text);
  done_ = true;
  answered_.notify_all();
}

}  // namespace host::x11
