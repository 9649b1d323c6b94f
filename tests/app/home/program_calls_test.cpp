// The calls into the desktop program, in a test program that exports the program's three
// entries (ORVIX_TEST_EXPORTS) and in one that does not.
#include "app/home/program_calls.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/net/endpoint.h"

#ifdef ORVIX_TEST_EXPORTS
#include "app/home/fake_exports.h"
#endif

namespace {

// The callback, hook, flags and endpoint outlive a single test, so they are reset on both sides of
// each one; otherwise a result would depend on the order the tests run in.
class ShellNative : public testing::Test {
 protected:
  void SetUp() override {
    home::resetShellForTests();
    connection::setEndpoint({});
#ifdef ORVIX_TEST_EXPORTS
    hometest::exportCalls() = {};
#endif
  }
  void TearDown() override {
    home::resetShellForTests();
    connection::setEndpoint({});
  }
};

// Does nothing, since only its address is compared with what the export received.
void closeCallback() {}

// Two 64-character halves joined by a dot, the form used for the direct and relay rows; the
// loopback row carries a single half.
const QString kPinToken = QString(64, 'a') + "." + QString(64, 'b');

TEST_F(ShellNative, ReplaceInviteOnlyForDirectAndRelayEndpoints) {
  int replaced = 0;
  home::setReplaceCallback([&] { ++replaced; });
  struct Case {
    QString endpoint;
    bool offered;
  } cases[] = {
      {"orvix+tls://192.168.1.20:21118#" + kPinToken, true},
      {"orvix+relay://123456789#" + kPinToken, true},
      {"orvix://127.0.0.1:4000#" + QString(64, 'a'), false},
      {"http://127.0.0.1:4000/#abc", false},
      {"", false},
  };
  for (const auto& c : cases) {
    connection::setEndpoint(c.endpoint);
    const auto callback = home::replaceInvite();
    EXPECT_EQ(static_cast<bool>(callback), c.offered) << c.endpoint.toStdString();
    // Calling what was offered shows that it leads to the registered callback: the two offered
    // rows bring the count to 2.
    if (callback) callback();
  }
  EXPECT_EQ(replaced, 2);
  // An endpoint that was offered a moment ago now yields nothing, so a registered callback is
  // needed as well as a fitting endpoint.
  home::setReplaceCallback({});
  connection::setEndpoint(cases[0].endpoint);
  EXPECT_FALSE(home::replaceInvite());

  int seen = 0;
  home::observed();  // no hook: nothing
  home::setObservedHook([&] { ++seen; });
  home::shellDesktopCalls().observed();
  EXPECT_EQ(seen, 1);
}

#ifdef ORVIX_TEST_EXPORTS

TEST_F(ShellNative, TheExportsAreCalledOnlyForChanges) {
  auto& calls = hometest::exportCalls();
  EXPECT_TRUE(home::canFullscreen());
  QSignalSpy changes(&home::ProgramFlags::instance(), &home::ProgramFlags::fullscreenChanged);
  home::toggleFullscreen();
  EXPECT_TRUE(home::fullscreen());
  home::shellDesktopCalls().toggleFullscreen();
  EXPECT_FALSE(home::fullscreen());
  // Each toggle passes on the new state, 1 and then 0, and signals one change.
  EXPECT_EQ(calls.fullscreen, (std::vector<std::int32_t>{1, 0}));
  EXPECT_EQ(changes.count(), 2);

  // Repeats are dropped, but the first false is sent because no earlier value is known: six calls
  // become 0, 1, 0.
  for (bool on : {false, false, true, true, true, false}) home::setRemoteKeyboard(on);
  EXPECT_EQ(calls.remoteKeyboard, (std::vector<std::int32_t>{0, 1, 0}));
  EXPECT_EQ(home::ProgramFlags::instance().lastRemoteKeyboard(), false);

  EXPECT_TRUE(home::notifyOnClose(&closeCallback));
  // Null is forwarded to the export like any other value, not swallowed.
  EXPECT_TRUE(home::notifyOnClose(nullptr));
  EXPECT_EQ(calls.onClose, (std::vector<void (*)()>{&closeCallback, nullptr}));
}

#else

TEST_F(ShellNative, WithoutTheExportsNothingHappens) {
  EXPECT_FALSE(home::canFullscreen());
  EXPECT_FALSE(home::shellDesktopCalls().canFullscreen());
  home::toggleFullscreen();
  EXPECT_FALSE(home::fullscreen());
  home::setRemoteKeyboard(true);
  // A value that could not be delivered is not remembered as the last one.
  EXPECT_EQ(home::ProgramFlags::instance().lastRemoteKeyboard(), std::nullopt);
  EXPECT_FALSE(home::notifyOnClose(&closeCallback));
}

#endif

}  // namespace
