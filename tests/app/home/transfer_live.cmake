# a file sent between two transfer dialogs, offscreen, each over its own copy of the real
# host library, on loopback
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
orvix_test(home_transfer_live_tests
  SOURCES ui/transfer_live_test.cpp
  LIBS orvix_home_share orvix_sharing_transfer_ui orvix_test_widget_app Qt6::Test ${CMAKE_DL_LIBS})
target_compile_definitions(home_transfer_live_tests
  PRIVATE ORVIX_WINDOWS_PATH="$<TARGET_FILE:orvix_windows>")
add_dependencies(home_transfer_live_tests orvix_windows)
