# the share flow's widgets: the share dialog, the confirmations and the port and failure
# dialogs, the manage dialog, and the share button
orvix_library(orvix_sharing_ui
  message_dialog.cpp share_dialog.cpp manage_dialog.cpp widget_dialogs.cpp share_button.cpp)
target_link_libraries(orvix_sharing_ui PUBLIC orvix_sharing_dialog_fit orvix_sharing_icons orvix_sharing_flow orvix_app_net
  orvix_app_controls Qt6::Widgets)
