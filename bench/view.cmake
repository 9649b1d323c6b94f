# Painting one 3840 × 2160 picture into the viewer's image area.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui)
orvix_bench(view_bench view_bench.cpp orvix_viewer_view)
