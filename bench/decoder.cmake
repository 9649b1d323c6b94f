orvix_bench(decoder_bench decoder_bench.cpp orvix_decoder orvix_standin orvix_digest orvix_json orvix_base64
            PkgConfig::SPNG)
