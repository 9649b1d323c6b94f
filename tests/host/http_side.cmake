# The browser side's request reader and response writer against hostile request tables.
orvix_test(host_http_tests SOURCES http_request_test.cpp LIBS orvix_host_http orvix_protocol)

# The LAN listener's browser side against hostile clients: the real host library of the
# program folder (the page beside it in web/) on a private Xvfb, and a ViewerServer of short
# deadlines.
orvix_test(host_browser_side_tests SOURCES browser_side_test.cpp
  LIBS orvix_host_share OpenSSL::SSL OpenSSL::Crypto nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
target_compile_definitions(host_browser_side_tests PRIVATE
  ORVIX_WINDOWS_PATH="${CMAKE_BINARY_DIR}/velmora/liborvix_windows.so"
  ORVIX_WEB_FOLDER="${CMAKE_BINARY_DIR}/velmora/web")
add_dependencies(host_browser_side_tests velmora_folder orvix_web_page)
