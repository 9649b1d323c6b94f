# The desktop program Velmora: its library (start-up, main window, tray, engine layer,
# session events, remote cursor, the five exports) and the executable.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus)

# The remote cursor's scaling and reuse rules (no Widgets).
orvix_library(velmora_shell_cursor cursor_scaler.cpp)

# Calls into the host library loaded in this process.
orvix_library(velmora_shell_host host_calls.cpp)
target_link_libraries(velmora_shell_host PUBLIC Threads::Threads ${CMAKE_DL_LIBS})

orvix_library(velmora_shell
  cursor_view.cpp shell_state.cpp exports.cpp window_modes.cpp main_window.cpp tray.cpp
  engine.cpp session_watch.cpp session_watch.h program_icon.cpp program.cpp)
target_link_libraries(velmora_shell
  PUBLIC velmora_shell_cursor velmora_shell_host Qt6::Widgets Qt6::DBus ${CMAKE_DL_LIBS})

# The program, in the program folder build/<preset>/velmora/. Its exports are found by the
# application with dlsym on the running executable, so the whole library goes in.
add_executable(Velmora main.cpp)
target_link_libraries(Velmora PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,velmora_shell>")
orvix_warnings(Velmora)
set_target_properties(Velmora PROPERTIES
  ENABLE_EXPORTS ON
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/velmora)
