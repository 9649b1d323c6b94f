// What the sharing host answers: frames built for one receiver, lane confirmations and
// login results. Called with the host's mutex held.
#include <algorithm>

#include "json/writer.h"
#include "standin/frame_diff.h"
#include "standin/share_host.h"
#include "standin/share_host_parts.h"

namespace standin {

using Json = nlohmann::json;

namespace {

// A third granting frame pushes out the oldest grant: after frames with seq 5, 6 and 7, lane input
// based on 5 gets "expired_frame".
constexpr std::size_t kLaneGrantsKept = 2;  // input made for the frame before the last still counts
constexpr std::uint32_t kMaxWidth = 3840;
constexpr std::uint32_t kMaxHeight = 2160;

// A missing key and any value other than the JSON literal true both read as off; the number 1 or
// the text "true" does not count.
bool flag(const Json& message, const char* key) {
  const auto it = message.find(key);
  return it != message.end() && *it == true;
}

}  // namespace

// The caller must pass a non-empty array whose entry has either "restore" or both "width" and
// "height". False means the size was out of range and the picture is unchanged.
bool ShareHost::apply_resolution(const nlohmann::ordered_json& input) {
  const nlohmann::ordered_json& entry = input.front();
  if (entry.contains("restore")) {
    // Restoring a size that is already in place keeps the picture with everything drawn on it, so
    // the next frame can still be a patch.
    if (picture_.width != options_.width || picture_.height != options_.height) {
      picture_ = Picture::screen(options_.width, options_.height, options_.seed);
    }
    return true;
  }
  const auto w = entry["width"].get<std::uint64_t>();
  const auto h = entry["height"].get<std::uint64_t>();
  // The range is checked in 64 bits before the casts below; 4294967297 would otherwise narrow to a
  // width of 1.
  if (w < 1 || w > kMaxWidth || h < 1 || h > kMaxHeight) return false;
  picture_ =
      Picture::screen(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h), options_.seed);
  return true;
}

// Input is applied first, so a new size already shows in this reply. The session's title, xid,
// digest and context change only near the end, once a reply that can serve as a base has been
// built.
std::string ShareHost::frame_reply(FrameSession& session, std::optional<std::uint64_t> base,
                                   const nlohmann::ordered_json& input, const ShareFault& fault) {
  FrameEncoder& encoder = session.encoder;
  bool input_ok = true;
  if (input.is_array() && input.size() == 1 && input.front()["kind"] == "resolution") {
    input_ok = apply_resolution(input);
  }
  // A stale base is reported but still answered: with last seq 7 and base 6, the receiver gets a
  // full frame. A base sent before any frame was accepted is not reported.
  if (base && encoder.seq() != 0 && *base != encoder.seq()) {
    violation("frame request: \"base\" is not the seq of the connection's last frame");
  }
  // The patch branch never calls set_window, and a patch needs the same picture size, so a change
  // in any of these has to go out as a full frame.
  const bool incremental = base && encoder.seq() != 0 && *base == encoder.seq() &&
                           encoder.picture().width == picture_.width &&
                           encoder.picture().height == picture_.height && session.title == title_ &&
                           session.xid == xid_ && session.digest == options_.digest;
  Built built;
  try {
    if (incremental) {
      const std::vector<Rect> rects = changed_rects(encoder.picture(), picture_);
      // An unchanged picture still passes through the control comparison below, as controls can
      // change without a pixel doing so.
      if (rects.empty()) {
        built = encoder.same();
      } else if (options_.digest == DigestKind::blake3) {
        built = encoder.patch_lz4(picture_, rects);
      } else {
        built = encoder.patch_png(picture_, rects);
      }
      Json upserts;
      std::vector<std::string> removals;
      std::optional<std::vector<std::string>> order;
      if (control_changes(encoder.controls(), controls_, upserts, removals, order)) {
        encoder.add_control_delta(built, upserts, removals, order);
      }
    } else {
      encoder.set_window(title_, xid_);
      encoder.set_controls(controls_);
      built = encoder.full(picture_, options_.digest);
    }
  } catch (const Json::exception&) {
    built.ok = false;  // a control list a test made without ids
  }
  // Leaving here keeps the session context and the lane grants of the previous frame.
  if (!built.ok) return share::error_reply("capture_failed");

  Json& message = built.message;
  if (input.is_array()) message["inputOk"] = input_ok;
  // Side data may replace keys the encoder wrote, and a merge fault may replace both. The flags
  // below are read from the merged message, so they match what the receiver sees.
  for (const auto& [key, value] : side_data_.items()) message[key] = value;
  if (fault.kind == ShareFault::Kind::merge && fault.extra.is_object()) {
    for (const auto& [key, value] : fault.extra.items()) message[key] = value;
  }
  const bool corrupt = fault.kind == ShareFault::Kind::corrupt_digest;
  if (corrupt) FrameEncoder::corrupt_digest(message);
  std::string reply = json::write(message);
  if (corrupt) return reply;  // a frame the receiver must refuse is never its base

  ::host::requests::FrameContext& c = session.context;
  // serve_lines checks the next request on this connection against this context.
  c.has_frame = true;
  c.last_seq = built.seq;
  c.width = built.picture.width;
  c.height = built.picture.height;
  c.control = flag(message, "control");
  c.sound = flag(message, "soundModes") && flag(message, "desktop");
  c.follow = flag(message, "copyOut") && flag(message, "control") && flag(message, "desktop");
  session.title = title_;
  session.xid = xid_;
  session.digest = options_.digest;
  const auto lane = message.find("inputLane");
  // Grants belong to the host rather than the session, because lane input arrives on a different
  // connection. One accepted frame that fails this test withdraws the earlier grants too.
  if (flag(message, "desktop") && flag(message, "control") && flag(message, "instant") &&
      lane != message.end() && *lane == lane_token_) {
    lane_grants_.push_back({built.seq, built.picture.width, built.picture.height});
    while (lane_grants_.size() > kLaneGrantsKept) lane_grants_.pop_front();
  } else {
    lane_grants_.clear();
  }
  // This must come last: it moves from built, which message refers to and whose seq and picture
  // are read above.
  encoder.accept(std::move(built));
  return reply;
}

std::string ShareHost::lane_reply(const ::host::requests::LaneRequest& request) {
  if (request.token != lane_token_) return share::error_reply("unauthorized");
  const auto grant = std::find_if(lane_grants_.begin(), lane_grants_.end(),
                                  [&](const LaneGrant& g) { return g.seq == request.base; });
  if (grant == lane_grants_.end()) return share::error_reply("expired_frame");
  // Positions are measured against the frame the input was made for, not the current picture, so
  // input for a 1280 × 800 frame stays valid just after a resize.
  if (std::string p =
          ::host::requests::check_entries(request.input, true, grant->width, grant->height);
      !p.empty()) {
    violation("lane request: " + p);
    return share::error_reply("invalid_request");
  }
  return R"({"inputOk":true,"ok":true})";
}

std::string ShareHost::login_reply(const std::string& password) {
  // The count is tested before the password. With a limit of 3, three wrong passwords get
  // "bad_password", and the fourth attempt gets "rate_limited" even if it is right.
  if (bad_logins_ >= options_.max_bad_logins) return share::error_reply("rate_limited");
  if (password != password_) {
    ++bad_logins_;
    return share::error_reply("bad_password");
  }
  // A correct login below the limit clears the count, which all connections share.
  bad_logins_ = 0;
  Json reply = Json::object();
  reply["ok"] = true;
  reply["token"] = token_;
  return json::write(reply);
}

}  // namespace standin
