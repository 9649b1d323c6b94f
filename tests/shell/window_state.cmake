# End to end under openbox: full screen on and off, closing in full screen, and the viewer's
# keyboard focus, through the built program folder and a synthetic sharing PC.
orvix_test(shell_window_state_test SOURCES window_state_test.cpp
  LIBS PkgConfig::XCB orvix_share_host)
target_compile_definitions(shell_window_state_test PRIVATE
  VELMORA_FOLDER="${CMAKE_BINARY_DIR}/velmora"
  VELMORA_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan_suppressions.txt")
add_dependencies(shell_window_state_test Velmora velmora_folder)

# The program in the test's own process on Xvfb with openbox: full screen left while the
# window is hidden into the tray.
orvix_test(shell_tray_fullscreen_test SOURCES tray_fullscreen_test.cpp
  LIBS velmora_shell PkgConfig::XCB)
target_compile_definitions(shell_tray_fullscreen_test PRIVATE ${_shell_fake_paths})
add_dependencies(shell_tray_fullscreen_test shell_fake_app shell_fake_host)
