// The root screen's decisions: the connect table, opening and forgetting saved entries,
// the viewer's hooks, the desktop program's exports and the start-up share. The test
// program exports the program's entries (see fake_exports.cpp).
#include "app/home/desktop_state.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>

#include "app/home/fake_exports.h"
#include "app/home/local_data.h"
#include "app/home/program_calls.h"
#include "app/net/endpoint.h"

namespace {

using home::DesktopState;

const QString kOwnId = "987654321";
const QString kPinToken = QString(64, 'a') + "." + QString(64, 'b');
const QString kLan = "orvix+tls://192.168.1.20:21118#" + kPinToken;
const QString kRelay = "orvix+relay://123456789#" + kPinToken;
const QString kLoopback = "orvix://127.0.0.1:4000#" + QString(64, 'c');

class FakeUi : public home::DesktopUi {
 public:
  void notice(const QString& text) override { notices.append(text); }
  void openLogin(const QString& target, std::function<void(std::optional<QString>)> done) override {
    logins.append(target);
    pending = std::move(done);
  }
  QStringList notices;
  QStringList logins;
  std::function<void(std::optional<QString>)> pending;
};

class FakeShare : public home::ShareSide {
 public:
  bool shareRunning() const override { return running; }
  QString shareMode() const override { return {}; }
  bool optionsLoading() const override { return false; }
  bool emergencyStopApplies() const override { return false; }
  bool startupConfigured() const override { return false; }
  void startupShare() override { ++startups; }
  void share() override {}
  void stop() override {
    ++stops;
    running = false;
  }
  QString peerLabel(const QString& /*endpoint*/) const override { return {}; }
  void setEvents(Events /*events*/) override {}
  bool running = false;
  int startups = 0;
  int stops = 0;
};

class Desktop : public testing::Test {
 protected:
  void SetUp() override {
    home::resetShellForTests();
    hometest::exportCalls() = {};
    connection::setEndpoint({});
  }
  void TearDown() override {
    state.reset();
    home::resetShellForTests();
    connection::setEndpoint({});
  }
  DesktopState& make() {
    state = std::make_unique<DesktopState>(ui, share, home::Connections::local(),
                                           [] { return kOwnId; });
    state->start();
    return *state;
  }
  void type(const QString& text) { state->field().setText(text); }

  hometest::LocalData data;
  FakeUi ui;
  FakeShare share;
  std::unique_ptr<DesktopState> state;
};

TEST_F(Desktop, ConnectTable) {
  struct Case {
    QString typed;
    QString login;   // the login dialog's target, or empty
    QString notice;  // or empty
    bool viewing;
  } cases[] = {
      {"123456789", "123456789", "", false},
      {"123 456 789", "123456789", "", false},
      {"987654321", "", DesktopState::ownIdNotice(), false},
      {"987 654 321", "", DesktopState::ownIdNotice(), false},
      {"192.168.1.20", "192.168.1.20:21118", "", false},
      {" 10.0.0.5:8000 ", "10.0.0.5:8000", "", false},
      {"172.16.0.1:80", "172.16.0.1:80", "", false},
      {"100.64.0.1:8000", "100.64.0.1:8000", "", false},
      {"127.0.0.1:9000", "127.0.0.1:9000", "", false},
      {"203.0.113.7:21118", "", DesktopState::invalidNotice(), false},
      {"203.0.113.7", "", DesktopState::invalidNotice(), false},
      {"172.32.0.1:80", "", DesktopState::invalidNotice(), false},
      {"hello", "", DesktopState::invalidNotice(), false},
      {"  " + kLan + "\n", "", "", true},
      {kRelay, "", "", true},
      {kLoopback, "", "", true},
      {"http://127.0.0.1:4000/#" + QString(64, 'd'), "", "", true},
  };
  for (const auto& c : cases) {
    make();
    ui = {};
    type(c.typed);
    state->connectTo();
    const std::string what = c.typed.toStdString();
    EXPECT_EQ(ui.logins, c.login.isEmpty() ? QStringList() : QStringList{c.login}) << what;
    EXPECT_EQ(ui.notices, c.notice.isEmpty() ? QStringList() : QStringList{c.notice}) << what;
    EXPECT_EQ(state->viewing(), c.viewing) << what;
    if (c.viewing) {
      EXPECT_EQ(connection::endpoint(), c.typed.trimmed()) << what;
      EXPECT_TRUE(state->field().text().isEmpty()) << what;
    }
    connection::setEndpoint({});
  }
}

TEST_F(Desktop, TheLoginDialogsResultConnectsOnlyWhileMounted) {
  make();
  type("192.168.1.20");
  state->connectTo();
  ASSERT_TRUE(ui.pending);
  ui.pending(std::nullopt);  // cancelled
  EXPECT_FALSE(state->viewing());
  EXPECT_EQ(state->field().text(), "192.168.1.20");

  state->connectTo();
  ui.pending(kLan);
  EXPECT_TRUE(state->viewing());
  EXPECT_EQ(connection::endpoint(), kLan);
  EXPECT_TRUE(state->field().text().isEmpty());

  state->disconnectView();
  type("192.168.1.20");
  state->connectTo();
  auto late = ui.pending;
  state.reset();  // the root screen goes before the dialog answers
  late(kLan);
  EXPECT_TRUE(connection::endpoint().isEmpty());
}

TEST_F(Desktop, OpenAndForgetSavedEntries) {
  make();
  // A saved address without a port: the field offers 21118 selected; nothing connects.
  state->open("10.0.0.5");
  EXPECT_EQ(state->field().value(), (home::layout::FieldValue{"10.0.0.5:21118", 9, 5}));
  EXPECT_EQ(ui.notices, QStringList{DesktopState::oldRecordNotice()});
  EXPECT_TRUE(ui.logins.isEmpty());

  // An address key without a kept invitation: the chip is set and the login opens.
  state->open("10.0.0.5:21118");
  EXPECT_EQ(state->selectedKey(), "10.0.0.5:21118");
  EXPECT_EQ(ui.logins, QStringList{"10.0.0.5:21118"});
  // Another address typed with the chip set: the mismatch notice.
  type("10.0.0.6:21118");
  state->connectTo();
  EXPECT_EQ(ui.notices.last(), DesktopState::mismatchNotice());
  EXPECT_EQ(ui.logins.size(), 1);
  // Removing the chip lets the same connect open the login.
  state->clearSelection();
  state->connectTo();
  EXPECT_EQ(ui.logins.last(), "10.0.0.6:21118");

  // A device ID key: no chip.
  state->open("123456789");
  EXPECT_FALSE(state->selectedKey());
  EXPECT_EQ(ui.logins.last(), "123456789");

  // A key whose invitation was kept this run connects at once.
  ui.pending(kRelay);
  home::observed();  // the first image: remembered
  EXPECT_EQ(state->connections().invite("123456789"), kRelay);
  state->disconnectView();
  const int logins = static_cast<int>(ui.logins.size());
  state->open("123456789");
  EXPECT_TRUE(state->viewing());
  EXPECT_EQ(ui.logins.size(), logins);
  state->disconnectView();

  state->open("10.0.0.5:21118");
  state->forget("10.0.0.5:21118");
  EXPECT_FALSE(state->selectedKey());
  state->forget("123456789");
  EXPECT_TRUE(state->connections().hosts().isEmpty());
}

TEST_F(Desktop, FirstImageRemembersDirectAndRelayInvitationsOnly) {
  make();
  state->observed();  // not viewing: nothing
  for (const QString& invitation : {kLoopback, kLan, kRelay}) {
    const QStringList before = state->connections().hosts();
    state->connectTo(invitation);
    EXPECT_EQ(state->connections().hosts(), before) << "not before the first image";
    home::shellDesktopCalls().observed();
    state->disconnectView();
  }
  EXPECT_EQ(state->connections().hosts(), (QStringList{"123456789", "192.168.1.20:21118"}));

  // Replacing the invitation: its kept copy goes, the key stays, the field gets the focus.
  state->connectTo(kLan);
  QSignalSpy focus(&state->field(), &home::ConnectField::focusRequested);
  const auto replace = home::replaceInvite();
  ASSERT_TRUE(replace);
  replace();
  EXPECT_FALSE(state->viewing());
  EXPECT_TRUE(connection::endpoint().isEmpty());
  EXPECT_FALSE(state->connections().invite("192.168.1.20:21118"));
  EXPECT_TRUE(state->connections().hosts().contains("192.168.1.20:21118"));
  EXPECT_EQ(focus.count(), 1);
  state->connectTo(kLoopback);
  EXPECT_FALSE(home::replaceInvite()) << "no replace for a loopback endpoint";
}

TEST_F(Desktop, ExportsOfTheDesktopProgram) {
  auto& calls = hometest::exportCalls();
  make();
  ASSERT_EQ(calls.onClose.size(), 1U);
  const auto notify = calls.onClose[0];
  ASSERT_NE(notify, nullptr);

  notify();  // on the home page: nothing changes
  QCoreApplication::processEvents();
  EXPECT_FALSE(state->viewing());

  state->connectTo(kLan);
  home::toggleFullscreen();
  notify();  // queued to the event loop
  EXPECT_TRUE(state->viewing());
  QCoreApplication::processEvents();
  EXPECT_FALSE(state->viewing());
  EXPECT_EQ(calls.fullscreen, (std::vector<std::int32_t>{1, 0})) << "full screen left first";

  share.running = true;
  state->end();
  EXPECT_EQ(calls.onClose.back(), nullptr);
  EXPECT_EQ(share.stops, 1);
  state->connectTo(kLan);
  notify();  // after the end: nothing
  QCoreApplication::processEvents();
  EXPECT_TRUE(state->viewing());
  EXPECT_FALSE(home::replaceInvite());
}

TEST_F(Desktop, StartupShareRunsOnceAfterTheFirstFrameUnlessViewingAtStart) {
  make();
  state->firstFrameDrawn();
  state->firstFrameDrawn();
  EXPECT_EQ(share.startups, 1);

  share.startups = 0;
  connection::setEndpoint(kLoopback);
  make();
  EXPECT_TRUE(state->viewing());
  state->disconnectView();
  state->firstFrameDrawn();
  EXPECT_EQ(share.startups, 0);

  connection::setEndpoint({});
  make();
  share.running = true;
  state->firstFrameDrawn();
  EXPECT_EQ(share.startups, 0);
}

}  // namespace
