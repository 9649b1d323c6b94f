# The viewer's client path for one 4K frame against the decoder alone.
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Network)
find_package(QCoro6 REQUIRED COMPONENTS Core Network)
qcoro_enable_coroutines()
orvix_bench(viewer_bench viewer_bench.cpp
  orvix_viewer_client orvix_decoder orvix_standin orvix_json Threads::Threads)
target_compile_definitions(viewer_bench PRIVATE ORVIX_WEB_PATH="$<TARGET_FILE:orvix_web>")
add_dependencies(viewer_bench orvix_web)
