// The multi-target session: two to eight invited hosts, each named in the invitation list
// that opens the session, each request naming its target.
//
// A target is opened on its first "observe" or "wait_for", so a host that is down only
// affects its own replies. One target at a time is current; turning to another target, a
// request without a usable target, "release", "disconnect" and every refused request
// release the current target's frame, so no action can address a picture the agent has
// looked away from. A failure of a target's agent closes that target for good and is
// answered, never returned: dispatch() always has a reply.
//
// Targets owns every target and, through a connected target, its agent and connection.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <variant>

#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "net/buffered_reader.h"
#include "net/io_result.h"

namespace cli {

inline constexpr std::size_t kInvitationListLimit = 4096;  // line feed included
inline constexpr std::size_t kMinTargets = 2;
inline constexpr std::size_t kMaxTargets = 8;
inline constexpr std::size_t kMaxTargetName = 32;

struct Target {
  // Not yet opened: the invitation with a line feed, as the connection reader reads it.
  struct Pending {
    std::string invitation_line;
  };
  struct Connected {
    agent::Agent agent;
  };
  // Closed for good; holds nothing.
  struct Closed {};

  std::variant<Pending, Connected, Closed> state;
};

class Targets {
 public:
  // One line of at most 4096 bytes from `input`: a JSON array of 2 to 8 objects with
  // exactly a "target" name (1 to 32 of A-Z a-z 0-9 _ -) and an "invite", names and
  // invitation addresses (address and port) unique. Every target pending, none current.
  // Failures: the reader's own, else "invalid invitation list".
  static net::Result<Targets> read(net::BufferedReader& input);

  // Forgets the current target, releasing its agent's frame when it is connected.
  void release();
  // Serves one request (see the header comment); the reply names the target unless the
  // request named none that is known.
  nlohmann::json dispatch(nlohmann::json request);

  const std::optional<std::string>& current() const { return current_; }
  const Target* find(const std::string& name) const;

 private:
  nlohmann::json serve(const std::string& name, Target& target, nlohmann::json& request);

  std::optional<std::string> current_;
  std::unordered_map<std::string, Target> targets_;
};

}  // namespace cli
