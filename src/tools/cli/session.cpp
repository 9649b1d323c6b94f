#include "tools/cli/session.h"

#include <string>
#include <utility>

#include "json/writer.h"
#include "tools/cli/command.h"
#include "tools/cli/request_lines.h"

namespace cli {

std::string reply_line(const nlohmann::json& value) {
  std::string line = json::write(value);
  line += '\n';
  return line;
}

net::Status session(net::ByteSource& input, const Dispatch& dispatch, LineSink& out,
                    const OnOversized& oversized) {
  RequestLines lines(input);
  for (;;) {
    net::Result<RequestLines::Line> read = lines.next();
    if (!read) return read.error();
    RequestLines::Line& line = read.value();
    if (line.kind == RequestLines::Line::Kind::end || line.kind == RequestLines::Line::Kind::quit) {
      return {};
    }
    nlohmann::json reply;
    if (line.kind == RequestLines::Line::Kind::oversized) {
      if (oversized) oversized();
      reply = {{"error", "invalid_command"}, {"ok", false}};
    } else {
      net::Result<nlohmann::json> served = dispatch(std::move(line.request));
      if (!served) return served.error();
      reply = served.take();
    }
    if (net::Status written = out.write_line(reply_line(reply)); !written) return written;
  }
}

net::Status session(net::ByteSource& input, agent::Agent& agent, LineSink& out) {
  return session(
      input, [&agent](nlohmann::json request) { return command(agent, std::move(request)); }, out);
}

net::Status session(net::ByteSource& input, Targets& targets, LineSink& out) {
  return session(
      input,
      [&targets](nlohmann::json request) -> net::Result<nlohmann::json> {
        return targets.dispatch(std::move(request));
      },
      out, [&targets] { targets.release(); });
}

}  // namespace cli
