# share state: the running share, its watch, one-time passwords and the IPv4 functions
# (no Widgets; timers through the application clock, src/app/net/ui_clock.h)
orvix_library(orvix_sharing_state share_state.cpp ipv4.cpp)
target_link_libraries(orvix_sharing_state
  PUBLIC orvix_sharing_requests orvix_sharing_settings orvix_app_clock Qt6::Core)

# share flow: the options, the choices and texts, and the flow over the share state
orvix_library(orvix_sharing_flow share_options.cpp share_choices.cpp share_flow.cpp)
target_link_libraries(orvix_sharing_flow PUBLIC orvix_sharing_state Qt6::Gui QCoro6::Core)
