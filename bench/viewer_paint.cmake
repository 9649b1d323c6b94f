# From a 4K frame's last reply byte to its picture painted in the viewer screen (offscreen),
# against the decoder alone.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
orvix_bench(viewer_paint_bench viewer_paint_bench.cpp
  orvix_viewer_ui orvix_decoder orvix_standin orvix_json Threads::Threads)
target_compile_definitions(viewer_paint_bench PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_paint_bench orvix_web)
