// Runs the orvix-cli binary with arguments and a standard input, collecting its standard
// output and error, its exit status and the input it left unread. Secrets passed in are
// replaced by "<secret>" in everything collected (and reported in `leaked`), so a faulty
// program cannot carry them into a test log.
#pragma once

#include <string>
#include <vector>

namespace cli_test {

struct CliRun {
  int status = -1;      // exit status; -1 when killed or not started
  std::string out;      // standard output
  std::string err;      // standard error
  std::string unread;   // standard input the program never read
  bool leaked = false;  // a secret appeared in out or err
};

enum class Output {
  pipe,    // collected in CliRun::out
  closed,  // the program starts with standard output closed
  broken,  // a pipe that nobody reads: every write fails
};

struct CliOptions {
  std::vector<std::string> secrets;
  Output output = Output::pipe;
  long file_size_limit = -1;  // RLIMIT_FSIZE for the program, in bytes; -1: unchanged
};

// `input` must fit a pipe's buffer (it is written before the program starts).
CliRun run_cli(const std::vector<std::string>& args, const std::string& input,
               const CliOptions& options = {});

}  // namespace cli_test
