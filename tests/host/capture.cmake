# Screen capture against a private Xvfb: shared memory, whole pictures, damage-driven
# frames; the pixel order conversion.
orvix_test(host_capture_tests SOURCES capture_test.cpp bgrx_pixels_test.cpp
  LIBS orvix_host_x11 orvix_host_pixels)
