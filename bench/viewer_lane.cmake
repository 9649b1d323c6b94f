# From a key press in the viewer screen (offscreen) to the changed picture on screen, with
# control over the input lane, against the host's viewer server over loopback TLS.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
orvix_bench(viewer_lane_bench viewer_lane_bench.cpp
  orvix_viewer_ui orvix_host_share Threads::Threads)
target_compile_definitions(viewer_lane_bench PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_lane_bench orvix_web)
