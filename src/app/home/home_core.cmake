# orvix_home_core: the root screen's decisions without widgets: saved connections, the
# device ID and the per-user files they live in.
orvix_library(orvix_home_core local_files.cpp connections.cpp device_id.cpp home_layout.cpp
  connect_field.cpp about_info.cpp)
target_link_libraries(orvix_home_core
  PUBLIC orvix_app_net Qt6::Core Qt6::Network
  PRIVATE nlohmann_json::nlohmann_json orvix_posix_io)

# orvix_program_calls: the calls into the desktop program (its exports, looked up in the
# running executable) and the process-wide values the root and viewer screens share.
set(CMAKE_AUTOMOC ON)
orvix_library(orvix_program_calls program_calls.cpp)
target_link_libraries(orvix_program_calls PUBLIC orvix_app_net Qt6::Core PRIVATE ${CMAKE_DL_LIBS})

# orvix_home_login: the login dialog's decisions (probe, safety code, login) over the
# application's dialler.
orvix_library(orvix_home_login login_flow.cpp)
target_link_libraries(orvix_home_login PUBLIC orvix_app_net Qt6::Core QCoro6::Core)

# orvix_home_root: the root screen's state (home page or viewing frame, connect and
# disconnect, the desktop program hooks) and its interface to the sharing side.
orvix_library(orvix_home_root desktop_state.cpp)
target_link_libraries(orvix_home_root PUBLIC orvix_home_core orvix_program_calls orvix_app_net Qt6::Core)
