// Qt's own empty window of Velmora's size (1100 × 760): the yardstick for the program's
// start-up benchmarks. It ends after its first paint, or with --stay runs until stopped.
#include <QApplication>
#include <QPaintEvent>
#include <QTimer>
#include <QWidget>

#include <cstring>

namespace {

class EmptyWindow : public QWidget {
 public:
  explicit EmptyWindow(bool stay) : stay_(stay) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!painted_ && !stay_) QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    painted_ = true;
  }

 private:
  bool stay_;
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  const bool stay = argc > 1 && std::strcmp(argv[1], "--stay") == 0;
  int qtArgc = 1;
  QApplication app(qtArgc, argv);
  EmptyWindow window(stay);
  window.resize(1100, 760);
  window.show();
  return QApplication::exec();
}
