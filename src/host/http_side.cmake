# The browser side's HTTP/1.1 request reader and response writer (pure logic, no I/O).
orvix_library(orvix_host_http http_request.cpp http_response.cpp)
