# orvix_sharing_settings_ui: the dialogs "密码与端口" and "ID 与密码" and the home page's
# access panel; they render the state classes of orvix_sharing_settings and
# orvix_sharing_access.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
orvix_library(orvix_sharing_settings_ui
  settings_password_field.cpp settings_dialog.cpp access_rows.cpp access_dialog.cpp
  access_panel.cpp)
target_link_libraries(orvix_sharing_settings_ui
  PUBLIC orvix_sharing_dialog_fit orvix_sharing_icons orvix_sharing_settings orvix_sharing_access
    orvix_app_controls orvix_dark_theme Qt6::Widgets)
