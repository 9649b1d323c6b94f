# tests of the transport, lane, binding and client
orvix_test(viewer_net_tests
  SOURCES transport_test.cpp session_test.cpp decoder_library_test.cpp
  LIBS orvix_viewer_client orvix_app_test_hosts orvix_share_host)
target_compile_definitions(viewer_net_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_net_tests orvix_web)
if(ORVIX_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  # clang 14's function-type check cannot lay out QCoro::waitFor's coroutine frames.
  target_compile_options(viewer_net_tests PRIVATE -fno-sanitize=function)
endif()

# reading the changes of accepted frames
orvix_test(viewer_damage_tests
  SOURCES frame_damage_test.cpp
  LIBS orvix_viewer_damage orvix_standin orvix_json)
target_sources(viewer_net_tests PRIVATE frame_images_test.cpp pixel_order_test.cpp)

# a client that goes with a request in flight, and the application object after it
orvix_test(viewer_end_tests
  SOURCES client_end_test.cpp
  LIBS orvix_test_gui_app orvix_viewer_client orvix_app_test_hosts orvix_share_host)
target_compile_definitions(viewer_end_tests PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_end_tests orvix_web)
