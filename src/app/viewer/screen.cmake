# the viewer screen's state: poll loop, session state, the client's callback face
#
# orvix_viewer_screen: the engine of the viewer screen as plain classes (no Widgets); the
# screen's widget links it.
orvix_library(orvix_viewer_screen
  viewer_session.cpp viewer_state.cpp viewer_state_controls.cpp)
target_link_libraries(orvix_viewer_screen
  PUBLIC orvix_viewer_client orvix_viewer_view orvix_app_net Qt6::Core Qt6::Gui QCoro6::Core)
