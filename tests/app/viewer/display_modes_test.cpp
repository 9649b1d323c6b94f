// Display-mode parsing, the suggested mode, and the resolution menu's items and choices.
#include "app/viewer/display_modes.h"

#include <gtest/gtest.h>

#include <string>

#include "app/viewer/resolution_menu_model.h"

namespace viewer {
namespace {

using nlohmann::json;

std::string listed(const DisplayModes& m) {
  std::string s;
  for (const DisplayMode& mode : m.modes()) s += dimensions(mode) + ";";
  return s;
}

json value(json modes, json current = {1920, 1080}, json original = {1920, 1080}) {
  return {{"current", std::move(current)},
          {"original", std::move(original)},
          {"modes", std::move(modes)}};
}

TEST(DisplayModes, ParseSortsAndCollapses) {
  const auto m = DisplayModes::parse(
      value({{1280, 720}, {2560, 1440}, {1280, 1024}, {1280, 720}}, {1920, 1080}, {2560, 1440}));
  ASSERT_TRUE(m);
  EXPECT_EQ(listed(*m), "2560 × 1440;1920 × 1080;1280 × 1024;1280 × 720;");
  EXPECT_EQ(m->current(), (DisplayMode{1920, 1080}));
  EXPECT_EQ(m->original(), (DisplayMode{2560, 1440}));
  EXPECT_EQ(m->pixels(), (DisplayMode{1920, 1080}));  // absent: current

  json withPixels = value(json::array());
  withPixels["pixels"] = {3840, 2160};
  EXPECT_EQ(DisplayModes::parse(withPixels)->pixels(), (DisplayMode{3840, 2160}));
  withPixels["pixels"] = {0, 2160};  // invalid counts as absent
  EXPECT_EQ(DisplayModes::parse(withPixels)->pixels(), (DisplayMode{1920, 1080}));
  EXPECT_EQ(listed(*DisplayModes::parse(withPixels)), "1920 × 1080;");
}

TEST(DisplayModes, ParseRefuses) {
  json many = json::array();
  for (int i = 0; i < 65; ++i) many.push_back({1000 + i, 600});
  json sixtyFour = many;
  sixtyFour.erase(sixtyFour.begin());
  ASSERT_TRUE(DisplayModes::parse(value(sixtyFour)));

  json noOriginal = value(json::array());
  noOriginal.erase("original");
  const struct {
    const char* name;
    json v;
  } cases[] = {
      {"65 modes", value(many)},
      {"zero width", value({{0, 600}})},
      {"too wide", value({{8193, 600}})},
      {"three numbers", value({{800, 600, 1}})},
      {"fraction", value({{800.5, 600}})},
      {"integral float", value({{800.0, 600}})},
      {"text", value({{"800", 600}})},
      {"bad current", value(json::array(), {1920})},
      {"bad original", value(json::array(), {1920, 1080}, {1920, -1})},
      {"no original", noOriginal},
      {"modes not a list", value(json::object())},
      {"not an object", json::array({1920, 1080})},
      {"null", json()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(DisplayModes::parse(c.v));
  }
}

TEST(DisplayModes, Closest) {
  const auto m = DisplayModes::parse(value({{2560, 1440}, {1280, 720}, {1920, 1200}}));
  EXPECT_EQ(m->closest(1920, 1080), (DisplayMode{1920, 1080}));
  EXPECT_EQ(m->closest(2400, 1400), (DisplayMode{2560, 1440}));
  EXPECT_EQ(m->closest(1920, 1180), (DisplayMode{1920, 1200}));
  // Equal costs: the earlier, larger mode.
  const auto tie = DisplayModes::parse(value({{1500, 800}, {500, 800}}, {500, 800}, {500, 800}));
  EXPECT_EQ(tie->closest(1000, 800), (DisplayMode{1500, 800}));
}

// Menu rows as "label|note|flags", flags: e enabled, s selected, - neither.
std::string row(const MenuItem& item) {
  if (item.kind == MenuItem::Kind::divider) return "---";
  if (item.kind == MenuItem::Kind::heading) return "# " + item.label;
  std::string flags = std::string(item.enabled ? "e" : "") + (item.selected ? "s" : "");
  return item.label + "|" + item.note + "|" + (flags.empty() ? "-" : flags);
}

std::vector<std::string> rows(const std::vector<MenuItem>& items) {
  std::vector<std::string> out;
  for (const MenuItem& item : items) out.push_back(row(item));
  return out;
}

constexpr ResolutionMenuModel::Size kScreen{2560, 1440};
constexpr ResolutionMenuModel::Size kNone{0, 0};

TEST(ResolutionMenu, ItemsWithControl) {
  const auto m = DisplayModes::parse(value({{2560, 1440}, {1280, 720}}, {1920, 1080}, {1280, 720}));
  const ResolutionMenuModel menu(*m, 1600, 900, true, 1080, nullptr, nullptr);
  const std::vector<std::string> expected = {
      "# 传输分辨率上限  ·  当前 1600 × 900",
      "自动|仅影响本机|e",
      "1280 × 720|720p|e",
      "1920 × 1080|1080p|es",
      "2560 × 1440|1440p|-",
      "3840 × 2160|4K|-",
      "---",
      "# 远端系统分辨率  ·  影响所有人",
      "匹配本机屏幕|2560 × 1440|e",
      "恢复原分辨率|1280 × 720|e",
      "2560 × 1440||e",
      "1920 × 1080||es",
      "1280 × 720|原始|e",
  };
  EXPECT_EQ(rows(menu.items(kScreen, kNone)), expected);
}

TEST(ResolutionMenu, ItemsWithoutControlAndOneMode) {
  json v = value(json::array(), {1920, 1080}, {1920, 1080});
  v["pixels"] = {3000, 1000};
  const ResolutionMenuModel menu(*DisplayModes::parse(v), 1920, 1080, false, 0, nullptr, nullptr);
  const std::vector<std::string> expected = {
      "# 传输分辨率上限  ·  当前 1920 × 1080",
      "自动|仅影响本机|es",
      "1280 × 720|720p|e",
      "1920 × 1080|1080p|e",
      "2560 × 1440|1440p|e",
      "3840 × 2160|4K|e",
      "---",
      "# 远端系统分辨率  ·  请先启用控制",
      "1920 × 1080|系统仅提供此模式|s",
  };
  EXPECT_EQ(rows(menu.items(kScreen, kNone)), expected);
}

TEST(ResolutionMenu, MatchUsesTheWindowWhenTheScreenIsUnknown) {
  const auto m = DisplayModes::parse(value({{2560, 1440}, {1280, 720}}));
  const ResolutionMenuModel menu(*m, 1920, 1080, true, 0, nullptr, nullptr);
  const auto match = [&](ResolutionMenuModel::Size screen, ResolutionMenuModel::Size window) {
    for (const MenuItem& item : menu.items(screen, window))
      if (item.label == "匹配本机屏幕") return row(item);
    return std::string("absent");
  };
  EXPECT_EQ(match(kNone, {1300, 700}), "匹配本机屏幕|1280 × 720|e");
  EXPECT_EQ(match({1920, 1080}, {1300, 700}), "匹配本机屏幕|1920 × 1080|-");  // already current
}

TEST(ResolutionMenu, Choosing) {
  const auto m = DisplayModes::parse(value({{2560, 1440}, {1280, 720}}, {1920, 1080}, {1280, 720}));
  std::vector<std::string> calls;
  const ResolutionMenuModel menu(
      *m, 1920, 1080, true, 720,
      [&](int cap) { calls.push_back("quality " + std::to_string(cap)); },
      [&](std::optional<DisplayMode> mode) {
        calls.push_back(mode ? "mode " + dimensions(*mode) : "restore");
      });
  for (const MenuItem& item : menu.items(kScreen, kNone)) menu.choose(item);
  const std::vector<std::string> expected = {
      "quality 0", "quality 1080",     "mode 2560 × 1440",  // match
      "restore",   "mode 2560 × 1440", "mode 1280 × 720",
  };
  // Headings, the divider, the selected cap (720), caps above the screen and the current
  // mode cannot be chosen.
  EXPECT_EQ(calls, expected);
}

}  // namespace
}  // namespace viewer
