// orvix-mcp: an MCP server on standard input and output for one invited PC. The first input
// line is the AI invitation; the session it opens serves every later line.
#include <signal.h>
#include <unistd.h>

#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "agent/agent.h"
#include "agent/lan.h"
#include "net/buffered_reader.h"
#include "net/io_result.h"
#include "tools/mcp/serve.h"
#include "tools/stdio/standard_streams.h"

namespace orvix_mcp {
namespace {

constexpr std::size_t kInputBuffer = 64 * 1024;

}  // namespace

// `args` are the arguments after the program name.
net::Status main(std::span<char* const> args) {
  if (args.size() != 1) {
    return net::IoError{net::ErrorKind::invalid_input, "usage: orvix-mcp SOCKET|--invite-stdin"};
  }
  // Standard input is read through this one buffer for the whole run: the invitation reader
  // and the request loop share it, so requests sent right behind the invitation are kept.
  net::FdSource source(STDIN_FILENO);
  net::BufferedReader input(source, kInputBuffer);
  if (std::string_view(args[0]) != "--invite-stdin") {
    return net::IoError::other("use --invite-stdin on Windows");
  }
  net::Result<agent::lan::Connection> connected = agent::lan::connect(input);
  if (!connected) return connected.error();
  agent::lan::Connection connection = connected.take();
  agent::Agent session =
      agent::Agent::with_channel(std::move(connection.stream), std::move(connection.token));
  return mcp::serve(std::move(session), input, STDOUT_FILENO);
}

}  // namespace orvix_mcp

int main(int argc, char** argv) {
  // First of all: a closed standard descriptor must not go to the connection opened later.
  if (!standard_streams::open_standard_streams()) return 1;
  // A reader that went away is a write failure to report, not a signal that kills us.
  ::signal(SIGPIPE, SIG_IGN);
  const std::span<char* const> args(argv, static_cast<std::size_t>(argc));
  const net::Status status = orvix_mcp::main(args.empty() ? args : args.subspan(1));
  if (status) return 0;
  const std::string line = "Error: " + status.error().diagnostic() + "\n";
  std::string_view rest = line;
  while (!rest.empty()) {
    const ssize_t n = ::write(STDERR_FILENO, rest.data(), rest.size());
    if (n <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(n));
  }
  return 1;
}
