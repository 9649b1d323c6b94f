# orvix_viewer_input: the remote keys and the input queue, timed on the application clock.
orvix_library(orvix_viewer_input remote_key.cpp remote_input.cpp)
target_link_libraries(orvix_viewer_input
  PUBLIC orvix_app_clock Qt6::Core Qt6::Gui nlohmann_json::nlohmann_json)
