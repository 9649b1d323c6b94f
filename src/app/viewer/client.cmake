# transport, input lane, decoder binding, client
#
# orvix_viewer_client: the transport, its lane, the decoder binding and the client over the
# application's connection plumbing. The decoder library is loaded at run time (dlopen),
# never linked.
orvix_library(orvix_viewer_client
  transport.cpp transport_lane.cpp client.cpp decoder_binding.cpp decoder_library.cpp)
target_link_libraries(orvix_viewer_client
  PUBLIC orvix_app_net orvix_viewer_input orvix_viewer_display orvix_protocol Qt6::Core Qt6::Gui Qt6::Network
         QCoro6::Core QCoro6::Network nlohmann_json::nlohmann_json
  PRIVATE orvix_json ${CMAKE_DL_LIBS})

# orvix_viewer_damage: the changes of an accepted frame, read from its message (pure
# logic); the client's images copy only those (frame_images.cpp).
orvix_library(orvix_viewer_damage frame_damage.cpp)
target_link_libraries(orvix_viewer_damage PRIVATE orvix_json orvix_base64)
target_sources(orvix_viewer_client PRIVATE frame_images.cpp pixel_order.cpp)
target_link_libraries(orvix_viewer_client PUBLIC orvix_viewer_damage PRIVATE orvix_cpu)
