# tests of the input queue and remote keys, and of the cursor cache, statistics and display modes
orvix_test(viewer_input_tests
  SOURCES remote_input_test.cpp remote_keys_test.cpp cursor_test.cpp session_stats_test.cpp
    display_modes_test.cpp
  LIBS orvix_test_gui_app orvix_viewer_input orvix_viewer_display orvix_base64)
