// orvix-cli: one agent command, or a JSON-line session, against invited hosts. The
// invitation (or the invitation list) is the first line of standard input; in a session
// every later line is a request. Replies go to standard output; a failure ends the
// program with one "Error: " line on standard error and status 1.
#include <csignal>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "net/io_result.h"
#include "tools/cli/line_sink.h"
#include "tools/cli/output_file.h"
#include "tools/cli/session.h"
#include "tools/cli/targets.h"
#include "tools/stdio/standard_streams.h"

namespace {

constexpr std::string_view kHelp =
    "orvix-cli SOCKET|--invite-stdin [observe [new.png] | list_windows | session]\n"
    "orvix-cli --invites-stdin session (invitation array first, then explicit target per "
    "command)\n"
    "Session reads one JSON object per line. Use list_windows, select_window with xid "
    "(capture only), or focus_window (raise selected). Use wait_for with name, optional "
    "role, stable_ms and timeout_ms for one enabled control. Use wait_change for pixel "
    "changes since the last observation. Use locate with base and template to find a "
    "unique image crop. Use release to forget the current frame. Use observe before invoke "
    "or set_text with frame, id and optional value. Use act_and_wait with action, frame, id "
    "and expect (name, optional role, stable_ms, timeout_ms) for single dispatch and outcome "
    "verification. Type quit to exit.\n";

net::IoError failure(const char* message) { return net::IoError::other(message); }

net::Status multi_target(const std::vector<std::string_view>& args, net::ByteSource& source,
                         net::BufferedReader& input, cli::LineSink& out) {
  if (args.size() != 2 || args[1] != "session") {
    return failure("expected --invites-stdin session");
  }
  net::Result<cli::Targets> targets = cli::Targets::read(input);
  if (!targets) return targets.error();
  return cli::session(source, targets.value(), out);
}

net::Status observe(agent::Agent& agent, const std::vector<std::string_view>& args,
                    cli::LineSink& out) {
  net::Result<agent::Observation> observation = agent.observe();
  if (!observation) return observation.error();
  if (args.size() >= 3) {
    net::Result<std::vector<std::uint8_t>> png = observation.value().png();
    if (!png) return png.error();
    net::Status written = cli::write_output_file(std::string(args[2]), png.value());
    if (!written) return written;
  }
  return out.write_line(cli::reply_line(observation.value().metadata()));
}

net::Status run(const std::vector<std::string_view>& args, cli::LineSink& out) {
  if (args.empty() || args[0] == "--help") return out.write_line(kHelp);

  // The invitation line is read a byte at a time, so that nothing behind it is buffered
  // there: the session then reads every later byte from standard input itself.
  net::FdSource stdin_source(STDIN_FILENO);
  net::BufferedReader input(stdin_source, 1);
  if (args[0] == "--invites-stdin") return multi_target(args, stdin_source, input, out);

  net::Result<agent::Agent> opened = agent::Agent::from_source(args[0], input);
  if (!opened) return opened.error();
  agent::Agent& agent = opened.value();

  const std::string_view word = args.size() >= 2 ? args[1] : std::string_view("observe");
  if (word == "observe") return observe(agent, args, out);
  if (word == "list_windows") {
    net::Result<nlohmann::json> windows = agent.list_windows();
    if (!windows) return windows.error();
    return out.write_line(cli::reply_line(windows.value()));
  }
  if (word == "session") return cli::session(stdin_source, agent, out);
  return failure("expected observe, list_windows or session");
}

}  // namespace

int main(int argc, char** argv) {
  // First of all: a closed standard descriptor must not go to the connection opened later.
  if (!standard_streams::open_standard_streams()) return 1;
  // A reader that has gone away is a write failure to report, not a signal to die of.
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);

  cli::FdSink out(STDOUT_FILENO);
  const net::Status status = run(args, out);
  if (status) return 0;
  std::string line = "Error: " + status.error().diagnostic() + "\n";
  cli::FdSink(STDERR_FILENO).write_line(line);
  return 1;
}
