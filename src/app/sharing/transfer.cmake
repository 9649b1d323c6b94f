# the file transfer screens' state: requests to the file service, phases, the 200 ms poll,
# size and error texts, the local folder and file picker (no Widgets)
orvix_library(orvix_sharing_transfer
  transfer_texts.cpp transfer_local_path.cpp transfer_state.cpp)
target_link_libraries(orvix_sharing_transfer
  PUBLIC orvix_app_clock Qt6::Core nlohmann_json::nlohmann_json)
