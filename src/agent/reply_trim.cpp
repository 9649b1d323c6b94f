#include "agent/reply_trim.h"

#include <array>
#include <cstring>
#include <span>
#include <string_view>

#include "decoder/message_keys.h"
#include "json/member_scan.h"

namespace agent {
namespace {

using json::MemberText;

// The keys read of a frame reply: the decoder's, then the agent's own.
constexpr std::size_t kAgentKeys = 5;
constexpr std::array<std::string_view, decoder::kMessageKeys.size() + kAgentKeys> kFrameKeys = [] {
  std::array<std::string_view, decoder::kMessageKeys.size() + kAgentKeys> keys{};
  std::size_t i = 0;
  for (std::string_view key : decoder::kMessageKeys) keys[i++] = key;
  for (std::string_view key : {"error", "preview", "frame", "damage", "reads"}) keys[i++] = key;
  return keys;
}();

constexpr std::array<std::string_view, 8> kControlsKeys = {
    "ok", "error", "preview", "frame", "controls_only", "video", "window", "controls"};

std::size_t index_of(std::span<const std::string_view> keys, std::string_view key) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] == key) return i;
  }
  return keys.size();
}

class Trim {
 public:
  Trim(std::string& line, std::span<const std::string_view> keys, std::span<MemberText> found)
      : line_(line), keys_(keys), found_(found) {}

  // Scans the line; a text that is not an object becomes an empty object (read as a reply
  // without "ok").
  bool scan() {
    const json::Scan scan = json::scan_members(line_, keys_, found_);
    if (scan == json::Scan::invalid) return false;
    if (scan == json::Scan::not_object) {
      std::memset(line_.data(), ' ', line_.size());
      line_[0] = '{';
      line_[1] = '}';  // the line ends with a line feed: two bytes at least
    }
    return true;
  }

  MemberText& operator[](std::string_view key) { return found_[index_of(keys_, key)]; }
  std::string_view text(std::string_view key) { return (*this)[key].in(line_); }
  void drop(std::string_view key) { json::drop_member(line_, found_, index_of(keys_, key)); }

  // Members read only as true ("ok", "preview", "controls_only") or only as a text
  // ("error", "frame") are dropped when they are something else.
  void keep_scalars() {
    for (std::string_view key : {"ok", "preview", "controls_only"}) {
      if (index_of(keys_, key) < keys_.size() && text(key) != "true") drop(key);
    }
    for (std::string_view key : {"error", "frame"}) {
      if (!text(key).starts_with('"')) drop(key);
    }
  }

  // Values held by the present members other than `skipped`.
  std::size_t values(std::span<const std::string_view> skipped) const {
    std::size_t total = 0;
    for (std::size_t i = 0; i < keys_.size(); ++i) {
      if (index_of(skipped, keys_[i]) == skipped.size()) total += found_[i].values;
    }
    return total;
  }

  // Drops every member but the `kept`.
  void keep_only(std::span<const std::string_view> kept) {
    for (std::string_view key : keys_) {
      if (index_of(kept, key) == kept.size()) drop(key);
    }
  }

 private:
  std::string& line_;
  std::span<const std::string_view> keys_;
  std::span<MemberText> found_;
};

constexpr std::string_view kScalars[] = {"ok", "error", "preview", "frame", "controls_only"};

}  // namespace

TrimmedReply trim_frame_reply(std::string& line) {
  std::array<MemberText, kFrameKeys.size()> found{};
  Trim trim(line, kFrameKeys, found);
  TrimmedReply result;
  if (!trim.scan()) return result;
  result.valid = true;
  trim.keep_scalars();
  if (!trim["ok"].present()) {
    constexpr std::string_view kRefusal[] = {"error"};
    trim.keep_only(kRefusal);  // a refusal is read for its code alone
    return result;
  }
  for (std::string_view copied : {"damage", "reads"}) {
    if (trim[copied].values > kMaxCopiedValues) trim.drop(copied);
  }
  constexpr std::string_view kNotInTree[] = {"ok", "error", "preview", "frame", "damage", "reads"};
  if (trim.values(kNotInTree) > kMaxReplyValues) {
    result.over_budget = true;
    trim.keep_only(kScalars);
  }
  return result;
}

TrimmedReply trim_controls_reply(std::string& line) {
  std::array<MemberText, kControlsKeys.size()> found{};
  Trim trim(line, kControlsKeys, found);
  TrimmedReply result;
  if (!trim.scan()) return result;
  result.valid = true;
  trim.keep_scalars();
  if (MemberText& video = trim["video"]; video.present()) {
    // Only its presence is read: the value becomes 0.
    std::memset(line.data() + video.begin, ' ', video.end - video.begin);
    line[video.begin] = '0';
    video.values = 1;
  }
  if (trim.values(kScalars) > kMaxReplyValues) {
    result.over_budget = true;
    constexpr std::string_view kKept[] = {"ok",    "error",         "preview",
                                          "frame", "controls_only", "video"};
    trim.keep_only(kKept);
  }
  return result;
}

}  // namespace agent
