# tests of the screen's geometry, bar and footer models, clipboard exchange
orvix_test(viewer_view_tests
  SOURCES view_geometry_test.cpp view_bars_test.cpp clipboard_exchange_test.cpp
    qt_app_environment.cpp
  LIBS orvix_viewer_view)
