# tests of the viewer screen's state on a virtual clock with a fake session
orvix_test(viewer_screen_tests
  SOURCES viewer_state_test.cpp viewer_session_test.cpp
  LIBS orvix_test_gui_app orvix_viewer_screen)
# the same state on the real client against the synthetic sharing host
orvix_test(viewer_screen_live_tests
  SOURCES viewer_state_live_test.cpp
  LIBS orvix_viewer_screen orvix_app_test_hosts orvix_share_host)
target_compile_definitions(viewer_screen_live_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_screen_live_tests orvix_web)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro's coroutine frames.
  target_compile_options(viewer_screen_live_tests PRIVATE -fno-sanitize=function)
endif()
