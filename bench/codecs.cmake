# Codec benchmarks: Base64 and PNG.
orvix_bench(base64_bench base64_bench.cpp orvix_base64)
orvix_bench(png_bench png_bench.cpp orvix_png PkgConfig::LIBDEFLATE PkgConfig::ISAL ZLIB::ZLIB)
