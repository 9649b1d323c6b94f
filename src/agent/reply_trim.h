// Cutting a "live" reply line down, in place, to what the agent and its decoder read, before
// anything is parsed into a tree: a reply line may be 40 MiB of anything, and a tree of it
// costs many times its size.
//
// The whole line is checked as JSON; members nobody reads become white space; members read
// only as a boolean true or as a text are dropped when they are something else; "damage"
// and "reads" are kept only while they are small enough to copy into the statistics; and
// when the members left hold more JSON values than any frame has, the frame is refused
// unread. The line keeps its length (its "bytes" statistic is the line as received).
#pragma once

#include <cstddef>
#include <string>

namespace agent {

// JSON values that the members a frame's tree is built from may hold in all: far above a
// frame of 512 controls, far below what a 40 MiB line could hold.
inline constexpr std::size_t kMaxReplyValues = std::size_t{1} << 17;
// JSON values a "damage" or "reads" value kept for the statistics may hold.
inline constexpr std::size_t kMaxCopiedValues = std::size_t{1} << 16;

struct TrimmedReply {
  bool valid = false;        // one JSON text; else the reply is not JSON
  bool over_budget = false;  // the frame's members hold more than kMaxReplyValues values
};

// A frame reply of Agent::observe.
TrimmedReply trim_frame_reply(std::string& line);
// A controls-only reply of Agent::observe_controls: of "video" only its presence is kept,
// and a window and control list over the budget are dropped (an invalid snapshot).
TrimmedReply trim_controls_reply(std::string& line);

}  // namespace agent
