# The browser side's request reader and response writer against hostile request tables.
orvix_test(host_http_tests SOURCES http_request_test.cpp LIBS orvix_host_http orvix_protocol)
