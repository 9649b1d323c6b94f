# The file service: one-time file invitations, the pinned TLS transfer between two PCs,
# resuming, the 8 MiB/s limit, the SHA-256 check and publishing by hard link.
orvix_library(orvix_host_file
  file_invite.cpp file_wire.cpp file_pacer.cpp file_store.cpp file_sender.cpp file_receiver.cpp
  file_service.cpp)
target_link_libraries(orvix_host_file
  PUBLIC orvix_net orvix_result orvix_digest nlohmann_json::nlohmann_json
  PRIVATE orvix_host_tls orvix_host_tcp orvix_json OpenSSL::SSL OpenSSL::Crypto Threads::Threads)

target_sources(orvix_windows PRIVATE ${CMAKE_CURRENT_LIST_DIR}/exports_file.cpp)
target_link_libraries(orvix_windows PRIVATE orvix_host_file orvix_host_addresses)
