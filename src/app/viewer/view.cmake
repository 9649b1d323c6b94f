# the screen's geometry, bar and footer models (no Widgets)
orvix_library(orvix_viewer_view
  view_geometry.cpp view_bars.cpp)
target_link_libraries(orvix_viewer_view PUBLIC orvix_viewer_input Qt6::Core Qt6::Gui)
