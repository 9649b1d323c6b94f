# tests of the host requests, the share state and the share flow, on a fake entry table
orvix_test(sharing_tests
  SOURCES requests_test.cpp share_state_test.cpp share_flow_test.cpp
  LIBS orvix_test_gui_app orvix_sharing_flow)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro::waitFor's coroutine frames.
  target_compile_options(sharing_tests PRIVATE -fno-sanitize=function)
endif()

# A program of its own: it replaces the global allocator to look into freed blocks, which
# the sanitizers' allocator does not allow.
if(NOT ORVIX_SANITIZE)
  orvix_test(sharing_wipe_tests SOURCES request_wipe_test.cpp LIBS orvix_sharing_requests)
endif()

# the share flow's widgets, offscreen, on the fake table
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
orvix_test(sharing_ui_tests
  SOURCES share_ui_test.cpp
  LIBS orvix_sharing_ui orvix_test_widget_app)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(sharing_ui_tests PRIVATE -fno-sanitize=function)
endif()

# the flow against the real host library on a private Xvfb, viewed with the viewer core;
# the library is copied beside the program, where the application looks for it
orvix_test(sharing_live_tests
  SOURCES share_live_test.cpp
  LIBS orvix_sharing_ui orvix_viewer_client orvix_test_widget_app)
target_compile_definitions(sharing_live_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(sharing_live_tests orvix_web orvix_windows)
add_custom_command(TARGET sharing_live_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:orvix_windows>
          $<TARGET_FILE_DIR:sharing_live_tests>/liborvix_windows.so)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(sharing_live_tests PRIVATE -fno-sanitize=function)
endif()
