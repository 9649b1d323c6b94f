# every sharing dialog opened with the content it has in use, offscreen: all of it shown
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
orvix_test(sharing_dialog_tests
  SOURCES ui/dialog_content_test.cpp
  LIBS orvix_sharing_ui orvix_sharing_settings_ui orvix_test_widget_app Qt6::Test)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(sharing_dialog_tests PRIVATE -fno-sanitize=function)
endif()
