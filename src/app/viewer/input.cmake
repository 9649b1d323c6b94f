# input queue, cursor cache, statistics, display modes
orvix_library(orvix_viewer_input
  viewer_clock.cpp manual_clock.cpp
  remote_key.cpp remote_input.cpp
  remote_cursor.cpp
  session_stats.cpp
  display_modes.cpp resolution_menu_model.cpp)
target_link_libraries(orvix_viewer_input
  PUBLIC Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json
  PRIVATE orvix_base64 ${CMAKE_DL_LIBS})
