# Tests of the desktop program. The fake application libraries stand in for data/app.so;
# the fake host libraries for the host library that the application loads.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets DBus)
set(CMAKE_AUTOMOC ON)
set(_shell_fakes ${CMAKE_CURRENT_BINARY_DIR}/fakes)

add_library(shell_fake_app SHARED fake_app.cpp)
target_link_libraries(shell_fake_app PRIVATE Qt6::Widgets)
add_library(shell_fake_app_no_entry SHARED fake_app_no_entry.cpp)
add_library(shell_fake_host SHARED fake_host.cpp)
add_library(shell_fake_host_stop_only SHARED fake_host.cpp)
target_compile_definitions(shell_fake_host_stop_only PRIVATE FAKE_HOST_STOP_ONLY)
foreach(_fake shell_fake_app shell_fake_app_no_entry shell_fake_host shell_fake_host_stop_only)
  orvix_warnings(${_fake})
  set_target_properties(${_fake} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${_shell_fakes})
endforeach()

set(_shell_fake_paths
  VELMORA_FAKE_APP="$<TARGET_FILE:shell_fake_app>"
  VELMORA_FAKE_APP_NO_ENTRY="$<TARGET_FILE:shell_fake_app_no_entry>"
  VELMORA_FAKE_HOST="$<TARGET_FILE:shell_fake_host>"
  VELMORA_FAKE_HOST_SONAME="$<TARGET_SONAME_FILE_NAME:shell_fake_host>"
  VELMORA_FAKE_HOST_STOP_ONLY="$<TARGET_FILE:shell_fake_host_stop_only>"
  VELMORA_FAKE_HOST_STOP_ONLY_SONAME="$<TARGET_SONAME_FILE_NAME:shell_fake_host_stop_only>"
  VELMORA_EXE="$<TARGET_FILE:Velmora>")
orvix_test(shell_cursor_test
  SOURCES cursor_scaler_test.cpp cursor_view_test.cpp
  LIBS velmora_shell orvix_test_widget_app)

orvix_test(shell_program_test
  SOURCES program_test.cpp exit_code_test.cpp
  LIBS velmora_shell orvix_test_widget_app)
target_compile_definitions(shell_program_test PRIVATE ${_shell_fake_paths})
add_dependencies(shell_program_test shell_fake_app shell_fake_app_no_entry shell_fake_host Velmora)

orvix_test(shell_window_test SOURCES window_test.cpp LIBS PkgConfig::XCB orvix_share_host)
target_compile_definitions(shell_window_test PRIVATE ${_shell_fake_paths}
  VELMORA_FOLDER="${CMAKE_BINARY_DIR}/velmora"
  VELMORA_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan_suppressions.txt")
add_dependencies(shell_window_test shell_fake_app Velmora velmora_folder)

orvix_test(shell_host_calls_test
  SOURCES host_calls_test.cpp
  LIBS velmora_shell orvix_test_widget_app)
target_compile_definitions(shell_host_calls_test PRIVATE ${_shell_fake_paths})
add_dependencies(shell_host_calls_test shell_fake_host shell_fake_host_stop_only)

orvix_test(shell_session_test
  SOURCES session_watch_test.cpp
  LIBS velmora_shell orvix_test_widget_app)

# A screenshot of the X display, for the run script and the end-to-end test.
add_executable(velmora-screenshot screenshot_tool.cpp)
target_link_libraries(velmora-screenshot PRIVATE Qt6::Gui)
orvix_warnings(velmora-screenshot)
