# tests of the file transfer screens' state on a virtual clock with a scripted file service,
# and of the local folder and file picker
orvix_test(sharing_transfer_tests
  SOURCES transfer_texts_test.cpp transfer_state_test.cpp transfer_local_path_test.cpp
  LIBS orvix_sharing_transfer Qt6::Core)

# the transfer dialog, its button and the picker as widgets, offscreen
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets Test)
orvix_test(sharing_transfer_ui_tests
  SOURCES ui/transfer_dialog_test.cpp
  LIBS orvix_sharing_transfer_ui orvix_test_widget_app Qt6::Test)
