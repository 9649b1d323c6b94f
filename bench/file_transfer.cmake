# The host side: a file sent and received on loopback.
orvix_bench(file_transfer_bench file_transfer_bench.cpp orvix_host_file)
