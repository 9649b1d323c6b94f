# The whole application from data/app.so, offscreen, over a stand-in host library: both
# in a folder of their own, the library beside the program where the application looks.
add_library(orvix_fake_host_library SHARED fake_host_library.cpp)
target_link_libraries(orvix_fake_host_library PRIVATE orvix_sharing_requests)
target_include_directories(orvix_fake_host_library
  PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
orvix_warnings(orvix_fake_host_library)
set_target_properties(orvix_fake_host_library PROPERTIES
  OUTPUT_NAME orvix_windows LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app)

orvix_test(velmora_app_tests
  SOURCES ui/velmora_app_test.cpp
  LIBS orvix_sharing_requests orvix_test_widget_app Qt6::Widgets Qt6::Test ${CMAKE_DL_LIBS})
set_target_properties(velmora_app_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app)
target_compile_definitions(velmora_app_tests PRIVATE VELMORA_APP_PATH="$<TARGET_FILE:velmora_app>")
add_dependencies(velmora_app_tests velmora_app orvix_fake_host_library)

# The same application in the program's main window on the test's own X server: what the
# window manager reads, and where the window's own menu opens.
find_package(X11 REQUIRED)
orvix_test(velmora_app_window_tests
  SOURCES ui/app_window_test.cpp ui/x_window_titles.cpp ui/x_app_environment.cpp
  LIBS orvix_sharing_requests velmora_shell X11::X11 Qt6::Network Qt6::Test ${CMAKE_DL_LIBS})
set_target_properties(velmora_app_window_tests PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/app)
target_compile_definitions(velmora_app_window_tests
  PRIVATE VELMORA_APP_PATH="$<TARGET_FILE:velmora_app>")
add_dependencies(velmora_app_window_tests velmora_app orvix_fake_host_library)
