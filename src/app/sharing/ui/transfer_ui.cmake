# the file transfer dialog, its button and the local folder and file picker
orvix_library(orvix_sharing_transfer_ui transfer_dialog.cpp transfer_local_path_dialog.cpp)
target_link_libraries(orvix_sharing_transfer_ui PUBLIC orvix_sharing_dialog_fit orvix_sharing_transfer orvix_app_controls Qt6::Widgets)
