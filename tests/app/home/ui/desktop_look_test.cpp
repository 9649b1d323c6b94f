// What the root screen's viewing page looks like around the viewer, offscreen, against
// the synthetic sharing host: the page's own colours stay on the page and never reach the
// viewer's layers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/home/local_data.h"
#include "app/home/ui/desktop.h"
#include "app/net/endpoint.h"
#include "app/viewer/live_waits.h"
#include "app/viewer/ui/orvix_viewer.h"
#include "app/viewer/viewer_state.h"
#include "standin/share_host.h"

namespace {

using testhost::spinUntil;

constexpr QRgb kPicture = 0xF0C030;  // one bright colour over the whole remote picture
constexpr QRgb kTint = 0x0B131E;
constexpr double kTintOpacity = 0.86;

standin::Picture solid(std::uint32_t width, std::uint32_t height, QRgb colour) {
  standin::Picture picture{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i)
    picture.rgb.insert(picture.rgb.end(), {static_cast<std::uint8_t>(qRed(colour)),
                                           static_cast<std::uint8_t>(qGreen(colour)),
                                           static_cast<std::uint8_t>(qBlue(colour))});
  return picture;
}

bool near(QRgb a, QRgb b, int slack) {
  return std::abs(qRed(a) - qRed(b)) <= slack && std::abs(qGreen(a) - qGreen(b)) <= slack &&
         std::abs(qBlue(a) - qBlue(b)) <= slack;
}

QRgb mixed(QRgb under, QRgb over, double opacity) {
  const auto channel = [&](int u, int o) { return qRound(o * opacity + u * (1 - opacity)); };
  return qRgb(channel(qRed(under), qRed(over)), channel(qGreen(under), qGreen(over)),
              channel(qBlue(under), qBlue(over)));
}

TEST(DesktopLook, TheLastPictureShowsFaintlyUnderTheReconnectingTint) {
  hometest::LocalData data;
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  std::unique_ptr<standin::ShareHost> host =
      standin::ShareHost::start({.width = 320, .height = 240});
  ASSERT_TRUE(host);
  host->set_picture(solid(320, 240, kPicture));
  connection::setEndpoint({});
  std::unique_ptr<home::Desktop> root(home::desktopShell());
  root->resize(900, 600);
  root->show();
  root->state().connectTo(QString::fromStdString(host->loopback_endpoint()));
  ASSERT_TRUE(root->viewerScreen());
  viewer::detail::OrvixViewerState& state = root->viewerScreen()->state();
  ASSERT_TRUE(
      spinUntil([&] { return state.link() == viewer::Link::live && !state.image().isNull(); }));
  QWidget* area = root->viewerScreen()->imageArea();
  // A point of the picture near its top-left corner, away from the overlay's centred items.
  const std::optional<viewer::Placement> at = viewer::place(state.viewInputs());
  ASSERT_TRUE(at);
  const QPoint probe = at->target.topLeft().toPoint() + QPoint(4, 4);
  ASSERT_TRUE(near(area->grab().toImage().pixel(probe), kPicture, 2));

  host.reset();  // every request fails from now on
  ASSERT_TRUE(spinUntil([&] { return state.link() == viewer::Link::reconnecting; }));
  QApplication::processEvents();
  const QRgb seen = area->grab().toImage().pixel(probe);
  EXPECT_TRUE(near(seen, mixed(kPicture, kTint, kTintOpacity), 3))
      << std::hex << "0x" << (seen & 0xFFFFFF);
  EXPECT_FALSE(near(seen, kTint, 3));
  root.reset();
  connection::setEndpoint({});
}

}  // namespace
