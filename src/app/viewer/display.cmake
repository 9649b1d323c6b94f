# orvix_viewer_display: what the session shows besides the picture: the remote cursor and
# its cache, the session statistics, the display modes and the resolution menu's model.
orvix_library(orvix_viewer_display
  remote_cursor.cpp session_stats.cpp display_modes.cpp resolution_menu_model.cpp)
target_link_libraries(orvix_viewer_display
  PUBLIC Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json
  PRIVATE orvix_base64 ${CMAKE_DL_LIBS})
