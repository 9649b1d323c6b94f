# End to end through assistive technology: the program under a private Xvfb and a private
# accessibility bus, its controls operated over AT-SPI.
orvix_test(shell_accessibility_test SOURCES accessibility_test.cpp
  LIBS PkgConfig::XCB PkgConfig::ATSPI orvix_share_host)
target_compile_definitions(shell_accessibility_test PRIVATE
  VELMORA_FOLDER="${CMAKE_BINARY_DIR}/velmora"
  VELMORA_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan_suppressions.txt")
add_dependencies(shell_accessibility_test Velmora velmora_folder)
