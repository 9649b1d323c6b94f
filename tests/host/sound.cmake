# The share's sound and the viewer's player (a private PulseAudio server).
orvix_test(host_sound_tests SOURCES sound_test.cpp
  LIBS orvix_host_sound orvix_host_share orvix_host_frames orvix_decoder)
