// The viewer screen's state on the real clock and client against the synthetic sharing
// host over TLS: the first frame goes on screen as the host drew it, and a click reaches
// the host on a frame request, or over the input lane when the host grants one.
#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/net/test_hosts.h"
#include "app/viewer/image_bytes.h"
#include "app/viewer/viewer_state.h"
#include "live_waits.h"
#include "standin/share_host.h"

namespace {

using namespace std::chrono_literals;
using standin::ShareChannel;
using standin::ShareHost;
using viewer::Link;
using viewer::detail::OrvixViewerState;

using testhost::anyHolds;
using testhost::spinUntil;

TEST(ViewerStateLive, TheFirstFrameShowsAndAClickReachesTheHost) {
  testhost::ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  auto host = ShareHost::start({.width = 96, .height = 64});
  ASSERT_TRUE(host);
  viewer::TransportSettings settings;
  settings.timeout = 3000ms;
  settings.laneTimeout = 1000ms;
  for (const bool lane : {false, true}) {
    SCOPED_TRACE(lane ? "lane" : "frame requests");
    host->set_side_data(
        lane ? host->lane_grant()
             : nlohmann::json{{"control", true}, {"desktop", true}, {"instant", true}});
    const std::size_t earlier = host->requests(ShareChannel::tls).size();
    connection::setEndpoint(QString::fromStdString(host->tls_endpoint()));
    OrvixViewerState state(timing::qtClock(), viewer::orvixSessions(settings));
    state.setView({96, 64}, 1);
    state.start();
    ASSERT_TRUE(spinUntil([&] { return state.link() == Link::live; }));
    const standin::Picture picture = host->picture();
    const std::vector<std::uint8_t> rgba = picture.rgba();
    const QImage image = state.image();
    ASSERT_EQ(image.size(), QSize(96, 64));
    EXPECT_TRUE(testhost::rgbaBytes(image) == rgba);

    state.toggleControl();
    ASSERT_TRUE(state.control());
    state.tap(QPointF(12.5, 7.5));
    const std::string click = R"({"kind":"click","x":12,"y":7,"button":"left","count":1})";
    const ShareChannel channel = lane ? ShareChannel::lane : ShareChannel::tls;
    EXPECT_TRUE(spinUntil([&] { return anyHolds(host->requests(channel), click); }));
    if (lane) {
      std::vector<std::string> requests = host->requests(ShareChannel::tls);
      requests.erase(requests.begin(), requests.begin() + static_cast<std::ptrdiff_t>(earlier));
      EXPECT_FALSE(anyHolds(requests, click));
    }
    EXPECT_TRUE(state.control());
    state.end();
  }
  for (const std::string& v : host->violations()) ADD_FAILURE() << v;
}

}  // namespace
