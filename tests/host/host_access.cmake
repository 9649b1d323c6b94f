# Logging in to a LAN share: the login rules on a virtual clock; the real client's probe
# and login against the share's LAN listener, then viewing; host_access and the port.
orvix_test(host_login_tests SOURCES login_gate_test.cpp LIBS orvix_host_login orvix_host_settings)

orvix_test(host_lan_login_tests SOURCES lan_login_test.cpp
  LIBS orvix_host_share orvix_host_local_share orvix_host_settings orvix_app_net
       orvix_viewer_client orvix_app_test_hosts)
target_compile_definitions(host_lan_login_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(host_lan_login_tests orvix_web)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro::waitFor's coroutine frames.
  target_compile_options(host_lan_login_tests PRIVATE -fno-sanitize=function)
endif()
