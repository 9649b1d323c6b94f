# share settings and access dialogs: the dialogs' state classes (no Widgets)
#
# orvix_sharing_settings: "密码与端口" (record, checks, save request, failure messages and
# the root screen's edit step).
orvix_library(orvix_sharing_settings
  settings_record.cpp failure_messages.cpp settings_state.cpp settings_edit.cpp)
target_link_libraries(orvix_sharing_settings
  PUBLIC orvix_sharing_requests orvix_result Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json)

# orvix_sharing_access: the dialog "ID 与密码" and the home page's access panel, on a clock.
orvix_library(orvix_sharing_access access_text.cpp access_dialog_state.cpp access_panel_state.cpp)
target_link_libraries(orvix_sharing_access
  PUBLIC orvix_sharing_settings orvix_app_clock nlohmann_json::nlohmann_json Qt6::Core
  PRIVATE orvix_app_net)
