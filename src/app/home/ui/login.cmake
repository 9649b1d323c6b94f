# orvix_home_login_ui: the login dialog's widgets over orvix_home_login.
orvix_library(orvix_home_login_ui login_dialog.cpp)
target_link_libraries(orvix_home_login_ui PUBLIC orvix_home_login orvix_dark_theme Qt6::Widgets)
