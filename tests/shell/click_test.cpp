// The program end to end with control: started from the built program folder under a
// private Xvfb with ORVIX_URL at a synthetic sharing PC over TLS that grants input, its
// picture on the screen; "启用控制" in the top bar and then a click on the picture, both
// through XTEST, reach the PC as a "click" entry at the remote pixel under the pointer; a
// right click on the picture reaches it as one right click, opens no menu of the program
// and leaves it running; "退出 Velmora" from the bar ends the program with 0.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/xvfb_server.h"
#include "shell/picture_finds.h"
#include "shell/x_session.h"
#include "standin/share_host.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using shelltest::Colour;
using shelltest::controlButtonIn;
using shelltest::inkRuns;
using shelltest::pictureBox;
using shelltest::ScreenBox;
using shelltest::Shot;
using shelltest::topBarAbove;

constexpr std::uint32_t kWidth = 640;  // of the shared picture
constexpr std::uint32_t kHeight = 400;

// The "click" entries of `button` that frame requests have carried so far.
std::vector<nlohmann::json> clicks(const standin::ShareHost& host, const std::string& button) {
  std::vector<nlohmann::json> found;
  for (const std::string& line : host.requests(standin::ShareChannel::tls)) {
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("input")) continue;
    for (const nlohmann::json& entry : request["input"]) {
      if (entry.value("kind", "") == "click" && entry.value("button", "") == button)
        found.push_back(entry);
    }
  }
  return found;
}

// Waits until `done` holds, polling, at most `limit`; whether it holds.
template <typename Done>
bool waitFor(Done done, std::chrono::seconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

TEST(ClickTest, AClickOnThePictureReachesTheHostAtItsRemotePixel) {
  const fs::path program = fs::path(VELMORA_FOLDER) / "Velmora";
  if (!fs::exists(fs::path(VELMORA_FOLDER) / "data" / "app.so")) {
    GTEST_SKIP() << "the program folder has no data/app.so";
  }
  const std::array<Colour, 4>& colours = shelltest::kQuarterColours;
  std::unique_ptr<standin::ShareHost> host = standin::ShareHost::start(
      {.width = kWidth, .height = kHeight, .side_data = {{"control", true}, {"desktop", true}}});
  ASSERT_NE(host, nullptr);
  host->set_picture(shelltest::quarters(colours, kWidth, kHeight));

  hosttest::XvfbServer xvfb("1280x900x24");
  ASSERT_FALSE(xvfb.display().empty());
  test_support::TempFolder home;
  std::vector<std::string> env = shelltest::privateHome(home.path());
  env.push_back("ORVIX_URL=" + host->tls_endpoint());
  env.push_back("LSAN_OPTIONS=suppressions=" VELMORA_LSAN_SUPPRESSIONS);
  const pid_t pid = shelltest::startProgram(program.string(), {}, xvfb.display(), env);
  ASSERT_GT(pid, 0);
  xcb_connection_t* c = xcb_connect(xvfb.display().c_str(), nullptr);
  ASSERT_EQ(xcb_connection_has_error(c), 0);
  struct Ending {  // the program and the connection go however the test ends
    pid_t pid;
    xcb_connection_t* c;
    ~Ending() {
      if (pid > 0) shelltest::stopProgram(pid);
      xcb_disconnect(c);
    }
  } ending{pid, c};

  // The picture, drawn whole in the window.
  std::optional<shelltest::XWindow> window;
  Shot shot;
  std::optional<ScreenBox> picture;
  const bool shown = waitFor(
      [&] {
        window = shelltest::findVelmora(c);
        if (!window) return false;
        shot = shelltest::grab(c);
        picture = pictureBox(
            shot,
            ScreenBox{window->x, window->y, window->x + window->width, window->y + window->height},
            colours);
        if (!picture || picture->width() < 400 || picture->height() < 250) return false;
        const std::array<shelltest::Spot, 4> spots = shelltest::findColours(shot, colours);
        return std::all_of(spots.begin(), spots.end(),
                           [](const shelltest::Spot& s) { return s.count >= 5000; });
      },
      std::chrono::seconds(30));
  ASSERT_TRUE(shown) << "the host's picture never showed in the window";
  // The drawn picture keeps the remote aspect ratio (within a pixel of rounding).
  EXPECT_NEAR(picture->width() * static_cast<double>(kHeight) / kWidth, picture->height(), 1.5);

  // "启用控制" in the viewer's top bar, the band of items just above the picture (the
  // background taken in the bar's left margin).
  const ScreenBox inside{window->x, window->y, window->x + window->width,
                         window->y + window->height};
  const Colour background = shot.at(inside.left + 2, picture->top - 2);
  const std::optional<ScreenBox> bar = topBarAbove(shot, inside, *picture, background);
  ASSERT_TRUE(bar.has_value());
  const std::optional<ScreenBox> button = controlButtonIn(inkRuns(shot, *bar, background, 12));
  ASSERT_TRUE(button.has_value());
  shelltest::click(c, 1, static_cast<std::int16_t>((button->left + button->right) / 2),
                   static_cast<std::int16_t>((bar->top + bar->bottom) / 2));
  const Shot before = shot;
  ASSERT_TRUE(waitFor([&] { return shelltest::changedWithin(before, shelltest::grab(c), *button); },
                      std::chrono::seconds(10)))
      << "the control button did not change";

  // A click at 30 % across and 70 % down the drawn picture: the remote pixel under it is
  // the point's offset in the picture scaled to the remote size.
  const int x = picture->left + picture->width() * 3 / 10;
  const int y = picture->top + picture->height() * 7 / 10;
  const double remoteX = (x - picture->left) * static_cast<double>(kWidth) / picture->width();
  const double remoteY = (y - picture->top) * static_cast<double>(kHeight) / picture->height();
  shelltest::click(c, 1, static_cast<std::int16_t>(x), static_cast<std::int16_t>(y));
  ASSERT_TRUE(waitFor([&] { return !clicks(*host, "left").empty(); }, std::chrono::seconds(10)))
      << "no click entry reached the host";
  const std::vector<nlohmann::json> entries = clicks(*host, "left");
  ASSERT_EQ(entries.size(), 1u) << entries.back().dump();
  const nlohmann::json& entry = entries.front();
  EXPECT_EQ(entry.value("button", ""), "left") << entry.dump();
  EXPECT_EQ(entry.value("count", 0), 1) << entry.dump();
  ASSERT_TRUE(entry.contains("x") && entry["x"].is_number_integer()) << entry.dump();
  ASSERT_TRUE(entry.contains("y") && entry["y"].is_number_integer()) << entry.dump();
  EXPECT_LE(std::abs(entry["x"].get<double>() - remoteX), 1.0) << entry.dump() << " " << remoteX;
  EXPECT_LE(std::abs(entry["y"].get<double>() - remoteY), 1.0) << entry.dump() << " " << remoteY;

  // A right click at 60 % across and 40 % down the picture: one remote right click there,
  // no menu of the program over the picture, and the program goes on.
  const int rightX = picture->left + picture->width() * 6 / 10;
  const int rightY = picture->top + picture->height() * 4 / 10;
  shelltest::click(c, 3, static_cast<std::int16_t>(rightX), static_cast<std::int16_t>(rightY));
  ASSERT_TRUE(waitFor([&] { return !clicks(*host, "right").empty(); }, std::chrono::seconds(10)))
      << "no right click reached the host";
  const nlohmann::json right = clicks(*host, "right").front();
  EXPECT_EQ(right.value("count", 0), 1) << right.dump();
  const double rightRemoteX =
      (rightX - picture->left) * static_cast<double>(kWidth) / picture->width();
  const double rightRemoteY =
      (rightY - picture->top) * static_cast<double>(kHeight) / picture->height();
  EXPECT_LE(std::abs(right.value("x", -10.0) - rightRemoteX), 1.0) << right.dump();
  EXPECT_LE(std::abs(right.value("y", -10.0) - rightRemoteY), 1.0) << right.dump();
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the program ended";
  ASSERT_TRUE(shelltest::findVelmora(c).has_value());

  // "退出 Velmora" from the window's own menu on the bar's empty stretch ends it with 0.
  const auto barX = static_cast<std::int16_t>(button->left - 120);
  const auto barY = static_cast<std::int16_t>((bar->top + bar->bottom) / 2);
  const Shot withoutMenu = shelltest::grab(c);
  shelltest::click(c, 3, barX, barY);
  const ScreenBox menu{barX + 8, barY + 4, barX + 120, barY + 24};
  ASSERT_TRUE(
      waitFor([&] { return shelltest::changedWithin(withoutMenu, shelltest::grab(c), menu); },
              std::chrono::seconds(10)))
      << "no menu opened";
  shelltest::click(c, 1, static_cast<std::int16_t>(barX + 40),
                   static_cast<std::int16_t>(barY + 12));
  const int code = shelltest::waitForExit(pid, std::chrono::seconds(10));
  ending.pid = -1;
  EXPECT_EQ(code, 0);
  EXPECT_EQ(clicks(*host, "right").size(), 1u);  // the one right click, nothing more
  EXPECT_EQ(clicks(*host, "left").size(), 1u);
  EXPECT_TRUE(host->violations().empty()) << host->violations().front();
}

}  // namespace
