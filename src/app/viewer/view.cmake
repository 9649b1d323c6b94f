# the screen's geometry, bar and footer models, clipboard exchange (no Widgets)
orvix_library(orvix_viewer_view
  view_geometry.cpp view_bars.cpp
  clip_text.cpp system_clipboard.cpp clipboard_exchange.cpp)
target_link_libraries(orvix_viewer_view PUBLIC orvix_viewer_input orvix_viewer_display Qt6::Core Qt6::Gui)
