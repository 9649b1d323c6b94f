# The file service: invitations and names, the rate limit, saving, two services on loopback.
orvix_test(host_file_tests
  SOURCES file_invite_test.cpp file_pacer_test.cpp file_store_test.cpp file_transfer_test.cpp
  LIBS orvix_host_file orvix_host_tcp)

# The vl_file entry of two copies of liborvix_windows.so in one process.
orvix_test(host_file_library_tests SOURCES file_library_test.cpp
  LIBS nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
target_compile_definitions(host_file_library_tests
  PRIVATE ORVIX_WINDOWS_PATH="$<TARGET_FILE:orvix_windows>")
add_dependencies(host_file_library_tests orvix_windows)
