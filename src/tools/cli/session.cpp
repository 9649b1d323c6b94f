#include "tools/cli/session.h"

#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "json/reader.h"
#include "json/writer.h"
#include "tools/cli/command.h"

namespace cli {

std::string reply_line(const nlohmann::json& value) {
  std::string line = json::write(value);
  line += '\n';
  return line;
}

net::Status session(net::BufferedReader& input, const Dispatch& dispatch, LineSink& out) {
  std::string line;
  for (;;) {
    line.clear();
    net::Result<std::size_t> read = input.read_line(line, std::numeric_limits<std::size_t>::max());
    if (!read) return read.error();
    if (read.value() == 0) return {};  // end of input

    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      if (!line.empty() && line.back() == '\r') line.pop_back();
    }
    if (line == "quit") return {};

    std::optional<nlohmann::json> request = json::read_value(line);
    net::Result<nlohmann::json> reply =
        dispatch(request ? std::move(*request) : nlohmann::json(nullptr));
    if (!reply) return reply.error();
    if (net::Status written = out.write_line(reply_line(reply.value())); !written) return written;
  }
}

net::Status session(net::BufferedReader& input, agent::Agent& agent, LineSink& out) {
  return session(
      input, [&agent](nlohmann::json request) { return command(agent, std::move(request)); }, out);
}

}  // namespace cli
