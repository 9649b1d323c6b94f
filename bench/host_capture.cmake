# The host's capture cost as a viewer sees it: the host in a process of its own on a
# private Xvfb, a viewer asking over loopback, a client drawing the changes.
orvix_bench(host_capture_bench host_capture_bench.cpp orvix_host_share orvix_host_x11
  Threads::Threads)
