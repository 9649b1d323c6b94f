# JSON benchmarks: reading a frame-sized line, writing frame metadata.
orvix_bench(json_bench json_bench.cpp orvix_json)
