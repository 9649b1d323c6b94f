# share settings and access dialogs: the dialogs' state classes (no Widgets)
#
# orvix_sharing_settings: "密码与端口" (record, checks, save request, failure messages and
# the root screen's edit step).
orvix_library(orvix_sharing_settings
  settings_record.cpp settings_failure.cpp settings_state.cpp settings_edit.cpp)
target_link_libraries(orvix_sharing_settings
  PUBLIC orvix_result Qt6::Core nlohmann_json::nlohmann_json)
