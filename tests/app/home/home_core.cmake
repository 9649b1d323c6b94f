find_package(Qt6 6.4 REQUIRED COMPONENTS Test Widgets)

# the root screen's core: saved connections, the device ID and their per-user files
orvix_test(home_core_tests
  SOURCES connections_test.cpp device_id_test.cpp home_layout_test.cpp
  LIBS orvix_home_core Qt6::Core)

# the calls into the desktop program, with the program's exports present and without them
orvix_test(home_shell_tests
  SOURCES program_calls_test.cpp fake_exports.cpp
  LIBS orvix_program_calls Qt6::Test)
target_compile_definitions(home_shell_tests PRIVATE ORVIX_TEST_EXPORTS)
set_target_properties(home_shell_tests PROPERTIES ENABLE_EXPORTS ON)
orvix_test(home_shell_bare_tests
  SOURCES program_calls_test.cpp
  LIBS orvix_program_calls Qt6::Test)

# the root screen's state, in a program that exports the desktop program's entries
orvix_test(home_root_tests
  SOURCES desktop_state_test.cpp fake_exports.cpp
  LIBS orvix_test_gui_app orvix_home_root Qt6::Gui Qt6::Test)
set_target_properties(home_root_tests PROPERTIES ENABLE_EXPORTS ON)
