orvix_bench(digest_bench digest_bench.cpp orvix_digest)
