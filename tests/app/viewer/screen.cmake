# tests of the viewer screen's state on a virtual clock with a fake session
orvix_test(viewer_screen_tests
  SOURCES viewer_state_test.cpp viewer_session_test.cpp qt_app_environment.cpp
  LIBS orvix_viewer_screen)
