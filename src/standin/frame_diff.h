// What changed between the picture and control list a receiver holds and the current
// ones: the rectangles a patch frame must repaint and the control delta it must carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "standin/picture.h"

namespace standin {

// Bounding boxes of what differs between two pictures of one size: one per horizontal
// band, at most `max_rects` bands (a patch carries at most 32 blocks).
std::vector<Rect> changed_rects(const Picture& before, const Picture& after,
                                std::uint32_t max_rects = 32);

// The delta that turns the control list `before` into `after`, by "id"; false when the
// lists are equal.
bool control_changes(const nlohmann::json& before, const nlohmann::json& after,
                     nlohmann::json& upserts, std::vector<std::string>& removals,
                     std::optional<std::vector<std::string>>& order);

}  // namespace standin
