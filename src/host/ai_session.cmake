# The AI share: one window offered to one AI agent over TLS, its controls from AT-SPI.
pkg_check_modules(ATSPI REQUIRED IMPORTED_TARGET GLOBAL atspi-2 gobject-2.0 glib-2.0)

# What an AI session's requests say, and how an agent's action becomes input.
orvix_library(orvix_host_ai_requests ai_requests.cpp ai_actions.cpp)
target_link_libraries(orvix_host_ai_requests
  PUBLIC orvix_host_input orvix_result nlohmann_json::nlohmann_json PRIVATE orvix_json)

# The AI share's server, the window's controls over AT-SPI, and the share itself.
orvix_library(orvix_host_ai ai_server.cpp ai_atspi.cpp ai_share.cpp)
target_link_libraries(orvix_host_ai
  PUBLIC orvix_host_ai_requests orvix_host_share orvix_host_tls
  PRIVATE orvix_host_xtest orvix_host_x11 orvix_host_settings orvix_json orvix_net orvix_protocol
  PkgConfig::ATSPI)

target_link_libraries(orvix_host_local_share PRIVATE orvix_host_ai)
target_sources(orvix_windows PRIVATE exports_ai.cpp)
target_link_libraries(orvix_windows PRIVATE orvix_host_ai)
