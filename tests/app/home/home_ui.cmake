
# the home screens' widgets, offscreen, in a program that exports the desktop program's
# entries (full screen among them)
set(CMAKE_AUTOMOC ON)
orvix_test(home_ui_tests
  SOURCES ui/login_dialog_test.cpp ui/home_page_test.cpp ui/about_test.cpp ui/desktop_test.cpp
    ui/desktop_look_test.cpp ui/root_fullscreen_test.cpp fake_exports.cpp
  LIBS orvix_home_ui orvix_test_widget_app orvix_share_host orvix_app_test_hosts Qt6::Test)
set_target_properties(home_ui_tests PROPERTIES ENABLE_EXPORTS ON)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro's coroutine frames.
  target_compile_options(home_ui_tests PRIVATE -fno-sanitize=function)
endif()
target_compile_definitions(home_ui_tests PRIVATE VELMORA_APP_PATH="$<TARGET_FILE:velmora_app>"
  ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(home_ui_tests velmora_app orvix_web)
