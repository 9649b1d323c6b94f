# Painting one 3840 × 2160 frame in the viewer screen's widget (offscreen).
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
orvix_bench(viewer_ui_bench viewer_ui_bench.cpp orvix_viewer_ui)
