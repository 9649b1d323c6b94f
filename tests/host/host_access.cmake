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

# Hostile peers against the listeners: silent, slow and half-open connections, the caps,
# the deadlines, the protocols and suites served.
orvix_test(host_connection_limits_tests SOURCES connection_limits_test.cpp
  LIBS orvix_host_share orvix_host_ai orvix_host_file orvix_host_replies orvix_viewer_client
       orvix_app_net orvix_app_test_hosts OpenSSL::SSL OpenSSL::Crypto nlohmann_json::nlohmann_json)
target_compile_definitions(host_connection_limits_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(host_connection_limits_tests orvix_web)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(host_connection_limits_tests PRIVATE -fno-sanitize=function)
endif()

# No copy of a password outlives a login or a settings save: the heap is this test's own,
# which the sanitizers' would replace.
if(NOT ORVIX_SANITIZE)
  orvix_test(host_plaintext_wipe_tests SOURCES plaintext_wipe_test.cpp
    LIBS orvix_host_share orvix_host_login orvix_host_settings OpenSSL::Crypto
         nlohmann_json::nlohmann_json)
endif()
