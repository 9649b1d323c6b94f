# The share's connection side: start and restart of a LAN share, a viewer's first frame
# while idle and half-open connections are held, and a soak of viewer sessions.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
qcoro_enable_coroutines()
orvix_bench(host_connections_bench host_connections_bench.cpp
  orvix_host_local_share orvix_host_settings orvix_viewer_client orvix_app_net
  OpenSSL::SSL nlohmann_json::nlohmann_json)
target_compile_definitions(host_connections_bench PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(host_connections_bench orvix_web)
