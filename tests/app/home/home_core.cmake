# the root screen's core: saved connections, the device ID and their per-user files
orvix_test(home_core_tests
  SOURCES connections_test.cpp device_id_test.cpp
  LIBS orvix_home_core Qt6::Core)
