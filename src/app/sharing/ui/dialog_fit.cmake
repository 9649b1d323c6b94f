# the size of the sharing dialogs that scroll
orvix_library(orvix_sharing_dialog_fit dialog_fit.cpp)
target_link_libraries(orvix_sharing_dialog_fit PUBLIC Qt6::Widgets)
