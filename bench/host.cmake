# The host side: capture and frame writing.
orvix_bench(host_bench host_bench.cpp orvix_host_frames orvix_host_x11 orvix_png)
