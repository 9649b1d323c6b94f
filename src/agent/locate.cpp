// Agent::locate: cut a template out of the held picture, observe once more and find the one
// place where the template fits in the new picture.
#include "agent/agent.h"
#include "agent/region/template.h"
#include "agent/reply_fields.h"
#include "agent/window_identity.h"

namespace agent {

namespace {

// The most sample comparisons one search may make. A 128 × 128 template has 16,384 samples, so
// this pays for about 1,953 positions compared in full; mismatching positions usually end far
// sooner.
constexpr std::uint64_t kSearchBudget = 32'000'000;

}  // namespace

net::Result<nlohmann::json> Agent::locate(const nlohmann::json& args) {
  // Cleared before any check, so that a refused call also leaves no frame id behind.
  frame_id_.reset();
  const auto base = unsigned_value(member(args, "base"));
  // A missing base compares unequal and is refused here too, which is what makes *base valid in
  // the answer below.
  if (decoder_->seq() == 0 || base != decoder_->seq()) return refusal("stale_base");
  const nlohmann::json* template_value = member(args, "template");
  // Region::parse would take an absent value as the whole image and accept names such as "left"; a
  // template has to be an explicit rectangle.
  if (!template_value || !template_value->is_array()) return refusal("invalid_query");
  for (const auto& [key, value] : args.items()) {
    if (key != "base" && key != "region" && key != "template") return refusal("invalid_query");
  }
  const std::uint64_t width = decoder_->width();
  const std::uint64_t height = decoder_->height();
  const auto rect = region::Region::parse(template_value, width, height);
  if (!rect) return refusal("invalid_template");
  const auto search = region::Region::parse(member(args, "region"), width, height);
  if (!search) return refusal("invalid_region");
  // Must come before observe(), while the decoder still holds the base picture; the samples are
  // copies and outlive it.
  region::CropResult cropped = region::Template::crop(decoder_->canvas(), width, *rect);
  if (const auto* code = std::get_if<std::string_view>(&cropped)) return refusal(*code);
  const region::Template& pattern = std::get<region::Template>(cropped);

  const WindowIdentity before = WindowIdentity::of(*decoder_);
  auto observed = observe();
  if (!observed) return observed.error();
  // Cleared again because observe() ran since the first reset.
  frame_id_.reset();
  if (!before.shown_by(*decoder_)) return refusal("window_changed");
  const region::FindResult found = pattern.find(decoder_->canvas(), width, *search, kSearchBudget);
  if (const auto* code = std::get_if<std::string_view>(&found)) return refusal(*code);
  const region::Match& m = std::get<region::Match>(found);
  return nlohmann::json{{"base", *base},
                        {"max_channel_error", m.error},
                        {"ok", true},
                        {"rect", {m.x, m.y, m.w, m.h}},
                        {"seq", decoder_->seq()}};
}

}  // namespace agent
