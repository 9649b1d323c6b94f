/*
 * Finds what differs between two states of a window, once for pixels and once for controls. The
 * pixel half cuts the picture into horizontal bands and shrinks each changed band to one box; the
 * control half matches entries by "id" and fills its output parameters. The two halves share no
 * state and keep nothing between calls.
 */
#include "standin/frame_diff.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <unordered_map>

namespace standin {

std::vector<Rect> changed_rects(const Picture& before, const Picture& after,
                                std::uint32_t max_rects) {
  std::vector<Rect> rects;
  const std::uint32_t w = after.width, h = after.height;
  if (before.width != w || before.height != h || w == 0 || h == 0 || max_rects == 0) return rects;
  const std::size_t stride = std::size_t{w} * 3;
  // Rounds up so the bands never outnumber max_rects: height 2160 with 32 gives 68 rows a band and
  // 32 bands. Small pictures get bands of at least 16 rows.
  const std::uint32_t band = std::max<std::uint32_t>(16, (h + max_rects - 1) / max_rects);
  for (std::uint32_t y0 = 0; y0 < h; y0 += band) {
    const std::uint32_t y1 = std::min(h, y0 + band);
    std::size_t left = stride, right = 0;
    std::uint32_t top = h, bottom = 0;
    for (std::uint32_t y = y0; y < y1; ++y) {
      const std::uint8_t* a = before.rgb.data() + y * stride;
      const std::uint8_t* b = after.rgb.data() + y * stride;
      // Equal rows are skipped here, which is also what lets the two unbounded scans below stop
      // inside the row.
      if (std::memcmp(a, b, stride) == 0) continue;
      std::size_t first = 0;
      while (a[first] == b[first]) ++first;
      std::size_t last = stride - 1;
      while (a[last] == b[last]) --last;
      // Byte offsets become pixel columns, three bytes each: a first difference at byte 7 is
      // column 2.
      left = std::min(left, first / 3);
      right = std::max(right, last / 3);
      top = std::min(top, y);
      bottom = y;
    }
    if (top <= bottom && top < h) {
      rects.push_back(Rect{static_cast<std::uint32_t>(left), top,
                           static_cast<std::uint32_t>(right - left + 1), bottom - top + 1});
    }
  }
  return rects;
}

bool control_changes(const nlohmann::json& before, const nlohmann::json& after,
                     nlohmann::json& upserts, std::vector<std::string>& removals,
                     std::optional<std::vector<std::string>>& order) {
  // On equal lists the outputs are left untouched.
  if (before == after) return false;
  std::unordered_map<std::string, const nlohmann::json*> old_by_id;
  std::vector<std::string> old_ids;
  for (const nlohmann::json& c : before) {
    const std::string id = c.value("id", "");
    old_by_id[id] = &c;
    old_ids.push_back(id);
  }
  std::vector<std::string> new_ids;
  std::set<std::string> kept;
  upserts = nlohmann::json::array();
  for (const nlohmann::json& c : after) {
    const std::string id = c.value("id", "");
    new_ids.push_back(id);
    kept.insert(id);
    const auto it = old_by_id.find(id);
    if (it == old_by_id.end() || *it->second != c) upserts.push_back(c);
  }
  for (const std::string& id : old_ids) {
    if (kept.count(id) == 0) removals.push_back(id);
  }
  // Adding or removing a control changes the id sequence too, so order is set then as well as on a
  // pure reshuffle.
  if (new_ids != old_ids) order = new_ids;
  return true;
}

}  // namespace standin
