# tests of the host requests, the share state and the share flow, on a fake entry table
orvix_test(sharing_tests
  SOURCES requests_test.cpp share_state_test.cpp share_flow_test.cpp core_app_environment.cpp
  LIBS orvix_sharing_flow)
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
  SOURCES share_ui_test.cpp ../viewer/ui/widget_app_environment.cpp
  LIBS orvix_sharing_ui)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(sharing_ui_tests PRIVATE -fno-sanitize=function)
endif()
