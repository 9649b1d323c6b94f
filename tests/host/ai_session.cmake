# The AI share: its requests and actions, and a share of an Xvfb window driven by the
# agent library.
orvix_test(host_ai_requests_tests SOURCES ai_requests_test.cpp LIBS orvix_host_ai_requests)

orvix_test(host_ai_session_tests SOURCES ai_session_test.cpp
  LIBS orvix_host_ai orvix_host_local_share orvix_agent orvix_net PkgConfig::XCB)

# host_start_ai through the loaded library.
orvix_test(host_ai_library_tests SOURCES ai_exports_test.cpp
  LIBS orvix_agent orvix_net nlohmann_json::nlohmann_json PkgConfig::XCB ${CMAKE_DL_LIBS})
target_compile_definitions(host_ai_library_tests PRIVATE ORVIX_WINDOWS_PATH="$<TARGET_FILE:orvix_windows>")
add_dependencies(host_ai_library_tests orvix_windows)

# The controls of a Qt form over a private accessibility bus.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
add_executable(ai_test_form ai_test_form.cpp)
target_link_libraries(ai_test_form PRIVATE Qt6::Widgets)
orvix_warnings(ai_test_form)
orvix_test(host_ai_atspi_tests SOURCES ai_atspi_test.cpp
  LIBS orvix_host_ai orvix_agent orvix_net)
target_compile_definitions(host_ai_atspi_tests PRIVATE AI_TEST_FORM_PATH="$<TARGET_FILE:ai_test_form>")
add_dependencies(host_ai_atspi_tests ai_test_form)
