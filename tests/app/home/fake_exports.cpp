// The desktop program's exports, as a test executable exports them (ENABLE_EXPORTS), so
// that the lookup in the running executable finds them.
#include "app/home/fake_exports.h"

namespace hometest {

ExportCalls& exportCalls() {
  static ExportCalls calls;
  return calls;
}

}  // namespace hometest

extern "C" {
__attribute__((visibility("default"))) std::int32_t orvix_fullscreen(std::int32_t on) {
  hometest::exportCalls().fullscreen.push_back(on);
  return 1;
}
__attribute__((visibility("default"))) std::int32_t orvix_remote_keyboard(std::int32_t on) {
  hometest::exportCalls().remoteKeyboard.push_back(on);
  return 1;
}
__attribute__((visibility("default"))) void orvix_on_close(void (*callback)()) {
  hometest::exportCalls().onClose.push_back(callback);
}
}
