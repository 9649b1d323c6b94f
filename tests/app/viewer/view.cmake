# tests of the screen's geometry, bar and footer models, clipboard exchange
orvix_test(viewer_view_tests
  SOURCES view_geometry_test.cpp view_bars_test.cpp clipboard_exchange_test.cpp
  LIBS orvix_test_gui_app orvix_viewer_view)
