# the root screen's sharing side and its adapters over a fake host table
orvix_test(home_share_tests
  SOURCES share_link_test.cpp
  LIBS orvix_test_gui_app orvix_home_share)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro's coroutine frames.
  target_compile_options(home_share_tests PRIVATE -fno-sanitize=function)
endif()
