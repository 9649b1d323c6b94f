# The pointer shape as the frames carry it.
orvix_test(host_cursor_tests SOURCES cursor_value_test.cpp LIBS orvix_host_share orvix_base64)
