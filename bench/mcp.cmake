# orvix-mcp: the cost of one remote_observe tool call and its parts.
orvix_bench(mcp_bench mcp_bench.cpp orvix_mcp_server orvix_agent orvix_ai_host orvix_standin
  orvix_json orvix_base64 orvix_net orvix_png)
