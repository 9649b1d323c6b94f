// A stand-in for data/app.so: its entry gives a plain view that paints itself dark blue.
// With VELMORA_FAKE_APP_NO_VIEW set it gives none; with VELMORA_FAKE_APP_QUIT_ON_PAINT set
// the program's event loop ends after the view's first paint (start-up measurements).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

namespace {

class FakeView : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0x10, 0x20, 0x60));
    if (!painted_ && qEnvironmentVariableIsSet("VELMORA_FAKE_APP_QUIT_ON_PAINT")) {
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    painted_ = true;
  }

 private:
  bool painted_ = false;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* velmora_app_main() {
  if (qEnvironmentVariableIsSet("VELMORA_FAKE_APP_NO_VIEW")) return nullptr;
  auto* view = new FakeView;
  view->setObjectName(QStringLiteral("fake-app-view"));
  view->setAttribute(Qt::WA_InputMethodEnabled);
  return view;
}
