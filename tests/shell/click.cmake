# End to end with control: a click in Velmora's window reaches the synthetic sharing PC.
orvix_test(shell_click_test SOURCES click_test.cpp LIBS PkgConfig::XCB orvix_share_host)
target_compile_definitions(shell_click_test PRIVATE
  VELMORA_FOLDER="${CMAKE_BINARY_DIR}/velmora"
  VELMORA_LSAN_SUPPRESSIONS="${CMAKE_CURRENT_SOURCE_DIR}/lsan_suppressions.txt")
add_dependencies(shell_click_test Velmora velmora_folder)
