# tests of endpoints, transport, lane, binding, client
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
qcoro_enable_coroutines()

orvix_library(orvix_viewer_test_hosts test_hosts.cpp)
target_link_libraries(orvix_viewer_test_hosts
  PUBLIC orvix_tls_server orvix_standin orvix_json Qt6::Core QCoro6::Core Threads::Threads)

orvix_test(viewer_net_tests
  SOURCES endpoint_test.cpp transport_test.cpp session_test.cpp
  LIBS orvix_viewer_client orvix_viewer_test_hosts orvix_share_host)
target_compile_definitions(viewer_net_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_net_tests orvix_web)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro::waitFor's coroutine frames.
  target_compile_options(viewer_net_tests PRIVATE -fno-sanitize=function)
endif()
