// The program's window states and keyboard focus end to end: started from the built
// program folder under a private Xvfb with openbox, viewing a synthetic sharing PC
// (ORVIX_URL), driven only by keys and window-manager requests through XTEST and client
// messages, as a user would. Full screen comes back to the exact placement it left (normal
// geometry or maximised) with the viewer's bar and footer, also when the window manager
// ends it; closing the window in full screen leaves a windowed home page; the viewer's shortcuts
// and the keys for the remote side work without a click, right after the first frame and after
// entering full screen.
#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "host/xvfb_server.h"
#include "shell/picture_finds.h"
#include "shell/window_manager.h"
#include "shell/x_keyboard.h"
#include "shell/x_session.h"
#include "standin/share_host.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ManagedWindow;
using shelltest::ScreenBox;
using shelltest::Shot;

constexpr std::uint32_t kWidth = 640;  // of the shared picture
constexpr std::uint32_t kHeight = 400;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 900;

// Waits until `done` holds, polling, at most `limit`; whether it holds.
template <typename Done>
bool waitFor(Done done, std::chrono::seconds limit = std::chrono::seconds(20)) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// The value of `look` once it has held still for half a second (a window manager and the
// program may take a few turns to settle a new placement and its layout), or the last one
// seen when it never did within `limit`.
template <typename Look>
auto settled(Look look, std::chrono::seconds limit = std::chrono::seconds(20)) {
  auto last = look();
  int still = 0;
  const auto until = std::chrono::steady_clock::now() + limit;
  while (still < 5 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto now = look();
    still = now == last ? still + 1 : 0;
    last = std::move(now);
  }
  return last;
}

bool samePlacement(const ManagedWindow& a, const ManagedWindow& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

bool coversTheScreen(const ManagedWindow& w) {
  return w.fullscreen && w.viewable && w.x == 0 && w.y == 0 && w.width == kScreenWidth &&
         w.height == kScreenHeight;
}

// The input entries of `kind` that frame requests have carried so far.
std::vector<nlohmann::json> entries(const standin::ShareHost& host, const std::string& kind) {
  std::vector<nlohmann::json> found;
  for (const std::string& line : host.requests(standin::ShareChannel::tls)) {
    const nlohmann::json request = nlohmann::json::parse(line, nullptr, false);
    if (!request.is_object() || !request.contains("input")) continue;
    for (const nlohmann::json& entry : request["input"]) {
      if (entry.value("kind", "") == kind) found.push_back(entry);
    }
  }
  return found;
}

class WindowState : public testing::Test {
 protected:
  void TearDown() override {
    if (pid_ > 0) shelltest::stopProgram(pid_);
    if (c_ != nullptr) xcb_disconnect(c_);
    manager_.reset();
    xvfb_.reset();
    if (host_ != nullptr) {
      EXPECT_TRUE(host_->violations().empty()) << host_->violations().front();
    }
  }

  // The sharing PC (over TLS, granting control when `control`), the X server, openbox and
  // the program viewing the PC; false when one of them could not start.
  bool start(bool control = false) {
    if (!fs::exists(fs::path(VELMORA_FOLDER) / "data" / "app.so")) return false;
    standin::ShareHostOptions options{.width = kWidth, .height = kHeight};
    if (control) options.side_data = {{"control", true}, {"desktop", true}};
    host_ = standin::ShareHost::start(options);
    if (host_ == nullptr) return false;
    host_->set_picture(shelltest::quarters(shelltest::kQuarterColours, kWidth, kHeight));
    xvfb_ = std::make_unique<hosttest::XvfbServer>("1280x900x24");
    if (xvfb_->display().empty()) return false;
    const std::vector<std::string> home = shelltest::privateHome(home_.path());
    manager_ = std::make_unique<shelltest::WindowManager>(xvfb_->display(), home);
    if (!manager_->ready(std::chrono::seconds(20))) return false;
    std::vector<std::string> env = home;
    env.push_back("ORVIX_URL=" + host_->tls_endpoint());
    env.push_back("LSAN_OPTIONS=suppressions=" VELMORA_LSAN_SUPPRESSIONS);
    pid_ = shelltest::startProgram((fs::path(VELMORA_FOLDER) / "Velmora").string(), {},
                                   xvfb_->display(), env);
    c_ = xcb_connect(xvfb_->display().c_str(), nullptr);
    return pid_ > 0 && xcb_connection_has_error(c_) == 0;
  }

  std::optional<ManagedWindow> window() { return shelltest::managedWindow(c_, "Velmora"); }

  static ScreenBox inside(const ManagedWindow& w) {
    return {w.x, w.y, w.x + w.width, w.y + w.height};
  }

  // The picture as it is drawn in the window now, when the window is shown.
  std::optional<ScreenBox> picture(Shot* shot = nullptr) {
    const std::optional<ManagedWindow> w = window();
    if (!w || !w->viewable) return std::nullopt;
    Shot grabbed = shelltest::grab(c_);
    std::optional<ScreenBox> box =
        shelltest::pictureBox(grabbed, inside(*w), shelltest::kQuarterColours);
    if (shot != nullptr) *shot = std::move(grabbed);
    return box;
  }

  // Waits for the first frame drawn whole in the window and gives its box.
  std::optional<ScreenBox> firstPicture() {
    std::optional<ScreenBox> box;
    waitFor([&] {
      Shot shot;
      box = picture(&shot);
      if (!box || box->width() < 400 || box->height() < 250) return false;
      const std::array<shelltest::Spot, 4> spots =
          shelltest::findColours(shot, shelltest::kQuarterColours);
      return std::all_of(spots.begin(), spots.end(),
                         [](const shelltest::Spot& s) { return s.count >= 5000; });
    });
    return box;
  }

  // The viewer's bar above the picture and its footer below it, both drawn now.
  bool barsShown(const ManagedWindow& w) {
    Shot shot;
    const std::optional<ScreenBox> box = picture(&shot);
    if (!box || box->top - w.y < 20 || w.y + w.height - box->bottom < 20) return false;
    const shelltest::Colour background = shot.at(w.x + 2, box->top - 2);
    return shelltest::topBarAbove(shot, inside(w), *box, background).has_value() &&
           shelltest::footerBelow(shot, inside(w), *box, background).has_value();
  }

  // Full screen on or off by its key, and the window once it is so; none when it did not
  // come to be.
  std::optional<ManagedWindow> toggleAndWait(bool on) {
    EXPECT_TRUE(shelltest::typeKey(c_, shelltest::kKeyF11));
    std::optional<ManagedWindow> w;
    const bool done = waitFor([&] {
      w = window();
      return w && w->viewable && (on ? coversTheScreen(*w) : !w->fullscreen);
    });
    return done ? w : std::nullopt;
  }

  test_support::TempFolder home_;  // the program's and openbox's per-user files
  std::unique_ptr<standin::ShareHost> host_;
  std::unique_ptr<hosttest::XvfbServer> xvfb_;
  std::unique_ptr<shelltest::WindowManager> manager_;
  pid_t pid_ = -1;
  xcb_connection_t* c_ = nullptr;
};

TEST_F(WindowState, F2RightAfterTheFirstFrameShowsOnePixelPerPixelWithoutAClick) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(firstPicture()) << "the host's picture never showed in the window";
  ASSERT_TRUE(shelltest::typeKey(c_, shelltest::kKeyF2));
  std::optional<ScreenBox> box;
  EXPECT_TRUE(waitFor([&] {
    box = picture();
    return box && box->width() == static_cast<int>(kWidth) &&
           box->height() == static_cast<int>(kHeight);
  })) << "F2 did not switch to 1:1: "
      << (box ? box->width() : 0) << " x " << (box ? box->height() : 0);
}

TEST_F(WindowState, NormalToFullScreenAndBackKeepsTheGeometryAndTheViewersBars) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(firstPicture());
  const std::optional<ScreenBox> windowed = settled([&] { return picture(); });
  ASSERT_TRUE(windowed);
  const std::optional<ManagedWindow> before = settled([&] { return window(); });
  ASSERT_TRUE(before && !before->fullscreen && !before->maximized);
  ASSERT_TRUE(barsShown(*before));

  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    const std::optional<ManagedWindow> full = toggleAndWait(true);
    ASSERT_TRUE(full) << "full screen was not entered";
    // Only the picture, fitted to the whole screen: no bar, no footer.
    std::optional<ScreenBox> box;
    EXPECT_TRUE(waitFor([&] {
      box = picture();
      return box && box->width() == kScreenWidth;
    })) << (box ? box->width() : 0);

    const std::optional<ManagedWindow> back = toggleAndWait(false);
    ASSERT_TRUE(back) << "full screen was not left";
    EXPECT_TRUE(waitFor([&] {
      const std::optional<ManagedWindow> w = window();
      return w && samePlacement(*w, *before) && !w->maximized;
    })) << back->x
        << "," << back->y << " " << back->width << " x " << back->height;
    // The viewer as it was: the same picture box between its bar and its footer.
    EXPECT_TRUE(waitFor([&] { return picture() == windowed && barsShown(*before); }));
  }

  // The window manager ends full screen by itself: the viewer follows, and the next F11
  // enters full screen again.
  ASSERT_TRUE(toggleAndWait(true));
  shelltest::endFullscreen(c_, before->id);
  EXPECT_TRUE(waitFor([&] {
    const std::optional<ManagedWindow> w = window();
    return w && !w->fullscreen && samePlacement(*w, *before);
  }));
  EXPECT_TRUE(waitFor([&] { return picture() == windowed && barsShown(*before); }));
  EXPECT_TRUE(toggleAndWait(true)) << "one F11 did not enter full screen again";
}

TEST_F(WindowState, MaximisedToFullScreenAndBackIsMaximisedAgain) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(firstPicture());
  const std::optional<ManagedWindow> normal = window();
  ASSERT_TRUE(normal);
  shelltest::maximize(c_, normal->id);
  ASSERT_TRUE(waitFor([&] {
    const std::optional<ManagedWindow> w = window();
    return w && w->maximized && w->width > normal->width;
  }));
  const std::optional<ManagedWindow> maximised = settled([&] { return window(); });
  ASSERT_TRUE(maximised && maximised->maximized);
  const std::optional<ScreenBox> windowed = settled([&] { return picture(); });
  ASSERT_TRUE(windowed && barsShown(*maximised));

  const std::optional<ManagedWindow> full = toggleAndWait(true);
  ASSERT_TRUE(full) << "full screen was not entered";
  const std::optional<ManagedWindow> back = toggleAndWait(false);
  ASSERT_TRUE(back) << "full screen was not left";
  EXPECT_TRUE(waitFor([&] {
    const std::optional<ManagedWindow> w = window();
    return w && w->maximized && samePlacement(*w, *maximised);
  })) << back->x
      << "," << back->y << " " << back->width << " x " << back->height;
  EXPECT_TRUE(waitFor([&] { return picture() == windowed && barsShown(*maximised); }));
}

TEST_F(WindowState, ClosingTheWindowInFullScreenLeavesAWindowedHomePage) {
  ASSERT_TRUE(start());
  ASSERT_TRUE(firstPicture());
  const std::optional<ManagedWindow> before = settled([&] { return window(); });
  ASSERT_TRUE(before);
  ASSERT_TRUE(toggleAndWait(true)) << "full screen was not entered";

  // Closed: the viewer ends, full screen is left first, and the window goes away (into
  // the tray, or minimised where there is none, as here) and stays away.
  shelltest::closeWindow(c_, before->id);
  std::optional<ManagedWindow> away;
  ASSERT_TRUE(waitFor([&] {
    away = window();
    return away && !away->viewable && !away->fullscreen;
  })) << "the window did not go away, or kept full screen";
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  away = window();
  ASSERT_TRUE(away);
  EXPECT_FALSE(away->viewable) << "leaving full screen showed the closed window again";

  // Brought back: windowed at its old place, the home page instead of the picture.
  shelltest::activate(c_, before->id);
  std::optional<ManagedWindow> shown;
  EXPECT_TRUE(waitFor([&] {
    shown = window();
    return shown && shown->viewable && !shown->fullscreen && samePlacement(*shown, *before);
  })) << (shown ? shown->width : 0)
      << " x " << (shown ? shown->height : 0);
  EXPECT_TRUE(waitFor([&] { return shown && shown->viewable && !picture(); }))
      << "the picture is still shown";
}

TEST_F(WindowState, WithControlOnAKeyTypedAfterEnteringFullScreenReachesTheHost) {
  ASSERT_TRUE(start(true));
  const std::optional<ScreenBox> box = firstPicture();
  ASSERT_TRUE(box);
  const std::optional<ManagedWindow> w = window();
  ASSERT_TRUE(w);

  // "启用控制" in the viewer's top bar (the background taken in the bar's left margin).
  Shot shot = shelltest::grab(c_);
  const shelltest::Colour background = shot.at(w->x + 2, box->top - 2);
  const std::optional<ScreenBox> bar = shelltest::topBarAbove(shot, inside(*w), *box, background);
  ASSERT_TRUE(bar);
  const std::optional<ScreenBox> button =
      shelltest::controlButtonIn(shelltest::inkRuns(shot, *bar, background, 12));
  ASSERT_TRUE(button);
  shelltest::click(c_, 1, static_cast<std::int16_t>((button->left + button->right) / 2),
                   static_cast<std::int16_t>((bar->top + bar->bottom) / 2));
  ASSERT_TRUE(waitFor([&] { return shelltest::changedWithin(shot, shelltest::grab(c_), *button); }))
      << "the control button did not change";

  ASSERT_TRUE(toggleAndWait(true)) << "F11 did not enter full screen";
  ASSERT_TRUE(waitFor([&] {
    const std::optional<ScreenBox> full = picture();
    return full && full->width() == kScreenWidth;
  }));
  ASSERT_TRUE(shelltest::typeKey(c_, shelltest::kKeyA));
  EXPECT_TRUE(waitFor([&] {
    for (const nlohmann::json& entry : entries(*host_, "text")) {
      if (entry.value("text", "").find('a') != std::string::npos) return true;
    }
    return false;
  })) << "the typed key never reached the host";
}

}  // namespace
