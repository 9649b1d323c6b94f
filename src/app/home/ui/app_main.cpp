// The entry of data/app.so: makes every control do through assistive technology what it
// does by mouse and keyboard, registers the licences the licence page lists, then builds
// the application and hands its root view to the desktop program's engine layer.
#include <QApplication>

#include "app/accessibility/ui/user_actions.h"
#include "app/app_entry.h"
#include "app/home/about_info.h"
#include "app/home/ui/main_app.h"

extern "C" __attribute__((visibility("default"))) void* velmora_app_main(void) {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  accessibility::installUserActions();
  home::registerViewerFontLicense();
  home::registerLibraryLicenses();
  static auto* app = new home::MainApp(QCoreApplication::instance());
  return app->makeRoot();
}

// The entry's type must match what the engine layer calls.
static_assert(sizeof(&velmora_app_main) == sizeof(VelmoraAppEntry));
