// The program's exit codes, one per start-up step that can fail, in step order. Steps
// without a counterpart here (the COM apartment, the window class) keep their place and
// code and never fail.
#pragma once

namespace shell {

enum ExitCode : int {
  kExitOk = 0,
  kExitApartment = 1,    // the thread's COM apartment (none here; always succeeds)
  kExitWindowClass = 2,  // the window class (WM_CLASS "VelmoraVantle")
  kExitMainWindow = 3,   // the main window
  kExitEngine = 4,       // the engine: data/app.so or its entry missing
  kExitController = 5,   // the view controller
  kExitView = 6,         // the application gave no view
};

}  // namespace shell
