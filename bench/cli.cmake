# orvix-cli: the memory and time of reading session request lines.
orvix_bench(cli_bench cli_bench.cpp orvix_cli orvix_json orvix_net)
