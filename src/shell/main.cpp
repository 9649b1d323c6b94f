// Velmora: the desktop program. The command line is ignored.
#include <QApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "shell/program.h"

int main(int argc, char** argv) {
  // The user's command line is ignored. WM_CLASS is "VelmoraVantle" for instance and class
  // (the instance named here, the class from the application name), whatever the
  // environment says.
  char fallbackName[] = "Velmora";
  char nameOption[] = "-name";
  char instance[] = "VelmoraVantle";
  char* qtArgv[] = {argc > 0 && argv[0] != nullptr ? argv[0] : fallbackName, nameOption, instance,
                    nullptr};
  int qtArgc = 3;
  QApplication app(qtArgc, qtArgv);
  QApplication::setQuitOnLastWindowClosed(false);  // the window hides into the tray

  // Lives as long as the process: a host call still running at the end cannot hold it up.
  auto* stopper = new shell::ShareStopper;
  int code = shell::kExitOk;
  {
    shell::ProgramOptions options;
    options.stopper = stopper;
    shell::Program program(std::move(options));
    code = program.start();
    if (code != shell::kExitOk) return code;
    code = QApplication::exec();
    program.exit();
  }
  if (!stopper->finish(std::chrono::milliseconds(1000))) {
    // The share's end is still under way: end the process without tearing down what that
    // call may still use.
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}
