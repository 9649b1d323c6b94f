/*
 * Reads both titles over an X connection opened and closed within the call, so calls share no
 * state. The two properties are read independently, and a failed read of one leaves its string
 * empty without stopping the other.
 */
#include "app/home/ui/x_window_titles.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace hometest {

Titles titlesOf(unsigned long window) {
  Titles titles;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return titles;
  const Window w = static_cast<Window>(window);
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, w, XInternAtom(display, "_NET_WM_NAME", False), 0, 4096, False,
                         XInternAtom(display, "UTF8_STRING", False), &type, &format, &items, &after,
                         &data) == Success &&
      data != nullptr) {
    titles.netWmName.assign(reinterpret_cast<const char*>(data), items);
    XFree(data);
  }
  XTextProperty text{};
  if (XGetWMName(display, w, &text) != 0 && text.value != nullptr) {
    char** list = nullptr;
    int count = 0;
    // Xlib returns a negative value on failure and otherwise the number of characters it could not
    // convert, so a partly converted title is still taken.
    if (Xutf8TextPropertyToTextList(display, &text, &list, &count) >= Success && list != nullptr) {
      for (int i = 0; i < count; ++i) titles.wmName += list[i];
      XFreeStringList(list);
    }
    XFree(text.value);
  }
  XCloseDisplay(display);
  return titles;
}

}  // namespace hometest
