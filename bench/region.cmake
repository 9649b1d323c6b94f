# Template search and pixel-change counting at screen sizes.
orvix_bench(region_bench region_bench.cpp orvix_region orvix_standin)
