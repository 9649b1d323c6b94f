# Logging in to a LAN share: the one-time and fixed passwords, and what host_access answers.
orvix_library(orvix_host_login login_gate.cpp lan_access.cpp)
target_link_libraries(orvix_host_login
  PUBLIC nlohmann_json::nlohmann_json PRIVATE orvix_host_settings orvix_json OpenSSL::Crypto)

target_link_libraries(orvix_host_share PUBLIC orvix_host_login PRIVATE OpenSSL::Crypto)
target_link_libraries(orvix_host_local_share PRIVATE orvix_host_settings)

target_sources(orvix_windows PRIVATE exports_access.cpp)
target_link_libraries(orvix_windows PRIVATE OpenSSL::Crypto)
