# the share settings and access dialogs' state on fakes and a virtual clock
orvix_test(sharing_settings_tests
  SOURCES settings_state_test.cpp settings_edit_test.cpp failure_messages_test.cpp
  LIBS orvix_sharing_settings)
orvix_test(sharing_access_tests
  SOURCES access_dialog_state_test.cpp access_panel_state_test.cpp
  LIBS orvix_sharing_access)

# the dialogs' widgets, offscreen
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
orvix_test(sharing_settings_ui_tests
  SOURCES ui/settings_dialog_test.cpp ui/access_widgets_test.cpp
  LIBS orvix_sharing_settings_ui orvix_test_widget_app Qt6::Test)
