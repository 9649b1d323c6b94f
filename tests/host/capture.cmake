# Screen capture against a private Xvfb: shared memory, whole pictures, damage-driven
# frames; the pixel order conversion and the kept picture.
orvix_test(host_capture_tests
  SOURCES capture_test.cpp damage_capture_test.cpp bgrx_pixels_test.cpp screen_picture_test.cpp
  LIBS orvix_host_share orvix_host_x11 orvix_host_pixels orvix_host_picture orvix_decoder)
