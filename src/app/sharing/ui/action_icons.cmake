# the icons of the sharing screens' buttons, drawn here when the icon theme lacks them
orvix_library(orvix_sharing_icons action_icons.cpp)
target_link_libraries(orvix_sharing_icons PUBLIC Qt6::Gui)
