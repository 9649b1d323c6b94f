# host requests: the host library's entry table, its reply reader, the request entries and
# the four wrappers the sharing screens use (no Widgets)
orvix_library(orvix_sharing_requests
  host_code.cpp host_entries.cpp host_reply.cpp local_request.cpp host_requests.cpp)
target_link_libraries(orvix_sharing_requests
  PUBLIC orvix_result Qt6::Core QCoro6::Core nlohmann_json::nlohmann_json
  PRIVATE orvix_json OpenSSL::Crypto Threads::Threads ${CMAKE_DL_LIBS})
