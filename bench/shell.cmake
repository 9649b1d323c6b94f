# The desktop program's start-up (to its first paint, its home page, a remote picture)
# against Qt's own empty window.
find_package(Qt6 6.4 REQUIRED COMPONENTS Widgets)
add_executable(velmora-empty-window shell_empty_window.cpp)
target_link_libraries(velmora-empty-window PRIVATE Qt6::Widgets)
orvix_warnings(velmora-empty-window)

orvix_bench(shell_bench shell_bench.cpp PkgConfig::XCB orvix_share_host)
target_include_directories(shell_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(shell_bench PRIVATE
  VELMORA_EXE="$<TARGET_FILE:Velmora>"
  VELMORA_FAKE_APP="$<TARGET_FILE:shell_fake_app>"
  VELMORA_EMPTY_WINDOW="$<TARGET_FILE:velmora-empty-window>"
  VELMORA_FOLDER="${CMAKE_BINARY_DIR}/velmora")
add_dependencies(shell_bench Velmora shell_fake_app velmora-empty-window velmora_folder)
