# endpoints, transport, input lane, decoder binding, client
#
# orvix_viewer_io: endpoints and errors, waiting, sockets, pinned TLS, the reply reader.
# orvix_viewer_client: the transport, its lane, the decoder binding and the client. The
# decoder library is loaded at run time (dlopen), never linked.
orvix_library(orvix_viewer_io
  cancel_source.h client_native.cpp async_wait.cpp socket_io.cpp tls_pin.cpp reply_reader.cpp)
target_link_libraries(orvix_viewer_io
  PUBLIC Qt6::Core Qt6::Network QCoro6::Core QCoro6::Network orvix_login_target
  PRIVATE ${CMAKE_DL_LIBS})

orvix_library(orvix_viewer_client
  client.cpp client_lane.cpp client_session.cpp client_raw.cpp)
target_link_libraries(orvix_viewer_client
  PUBLIC orvix_viewer_io orvix_password_login orvix_viewer_input Qt6::Core Qt6::Gui Qt6::Network
         QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json
  PRIVATE orvix_json ${CMAKE_DL_LIBS})
