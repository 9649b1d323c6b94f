// OrvixClientSession hands the client's results to its callbacks.
#include "app/viewer/viewer_session.h"

#include <gtest/gtest.h>

#include <optional>

#include <QEventLoop>
#include <QTimer>

namespace viewer {
namespace {

TEST(OrvixClientSession, AClosedSessionAnswersEveryCallUnavailable) {
  OrvixClientSession session;
  session.close();
  EXPECT_FALSE(session.independentInput());
  EXPECT_FALSE(session.startAudio());

  std::optional<Result<OrvixFrame>> frame;
  std::optional<Status> sent;
  QEventLoop loop;
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  session.next({}, [&](Result<OrvixFrame> r) {
    frame = std::move(r);
    if (sent) loop.quit();
  });
  session.sendInput(1, {InputEntry{{"kind", "key"}, {"key", "enter"}}}, [&](Status s) {
    sent = std::move(s);
    if (frame) loop.quit();
  });
  if (!frame || !sent) loop.exec();
  ASSERT_TRUE(frame);
  ASSERT_FALSE(*frame);
  EXPECT_TRUE(frame->error().isState(ErrorCode::client_unavailable));
  ASSERT_TRUE(sent);
  ASSERT_FALSE(*sent);
  EXPECT_TRUE(sent->error().isState(ErrorCode::expired_frame));
}

}  // namespace
}  // namespace viewer
