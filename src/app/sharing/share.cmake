# share state: the running share, its watch, one-time passwords and the IPv4 functions
# (no Widgets; timers through the viewer's clock interface)
orvix_library(orvix_sharing_state share_state.cpp ipv4.cpp)
target_link_libraries(orvix_sharing_state PUBLIC orvix_sharing_requests orvix_viewer_input Qt6::Core)
