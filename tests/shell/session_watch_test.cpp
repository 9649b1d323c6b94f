/*
 * Checks which D-Bus signals make SessionWatch call its end callback, using a fake login manager
 * on a private bus daemon. The fixture holds two connections to that daemon: one owns the login
 * manager's name and sends the signals, the other is handed to the watch. The main test waits
 * until the watch knows its session path, then sends one signal per table row and compares the
 * number of callbacks. A separate test covers a connection that was never opened.
 */
#include "shell/session_watch.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <functional>

#include "shell/dbus_daemon.h"
#include "shell/wait_until.h"

namespace shell {
namespace {

using shelltest::waitUntil;

const QString kSessionPath = QStringLiteral("/org/freedesktop/login1/session/_31");

// The login manager's side that the program talks to: GetSessionByPID answers this test's
// one session.
class FakeLoginManager : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

 public slots:
  // Q_SCRIPTABLE is what exports this slot, since the object is registered with
  // ExportScriptableSlots. The pid is ignored, so whichever process asks gets the same session.
  Q_SCRIPTABLE QDBusObjectPath GetSessionByPID(uint /*pid*/) {
    return QDBusObjectPath(kSessionPath);
  }
};

class SessionWatchTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(daemon_.address().empty()) << "dbus-daemon did not start";
    const QString address = QString::fromStdString(daemon_.address());
    // The two connection names must differ: connectToBus returns the existing connection when a
    // name is already in use, and both sides would then share one.
    manager_ = QDBusConnection::connectToBus(address, QStringLiteral("fake-login1"));
    watched_ = QDBusConnection::connectToBus(address, QStringLiteral("program"));
    ASSERT_TRUE(manager_.isConnected());
    ASSERT_TRUE(manager_.registerObject(QStringLiteral("/org/freedesktop/login1"), &fake_,
                                        QDBusConnection::ExportScriptableSlots));
    ASSERT_TRUE(manager_.registerService(QStringLiteral("org.freedesktop.login1")));
  }
  // Qt keeps connections by name for the whole process, so without this a later test's SetUp would
  // get back the connection to this test's daemon.
  void TearDown() override {
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-login1"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
  }
  void emitSignal(const QString& path, const QString& interface, const QString& name,
                  const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createSignal(path, interface, name);
    message.setArguments(arguments);
    ASSERT_TRUE(manager_.send(message));
  }

  // Declared first and so destroyed last, after the connections that use it.
  shelltest::DbusDaemon daemon_;
  QDBusConnection manager_{QString()};
  QDBusConnection watched_{QString()};
  FakeLoginManager fake_;
};

TEST_F(SessionWatchTest, LockSleepLockedHintAndAnInactiveSessionEndTheShare) {
  const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
  const QString session = QStringLiteral("org.freedesktop.login1.Session");
  const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
  const QString root = QStringLiteral("/org/freedesktop/login1");
  struct Case {
    const char* what;
    QString path, interface, name;
    QVariantList arguments;
    // How many callbacks this row's signal alone must cause, without the marker's.
    int ends;
  };
  const Case cases[] = {
      {"suspend", root, manager, "PrepareForSleep", {true}, 1},
      {"resume", root, manager, "PrepareForSleep", {false}, 0},
      {"lock", kSessionPath, session, "Lock", {}, 1},
      {"unlock", kSessionPath, session, "Unlock", {}, 0},
      {"inactive",
       kSessionPath,
       properties,
       "PropertiesChanged",
       {session, QVariantMap{{"Active", false}}, QStringList{}},
       1},
      {"active",
       kSessionPath,
       properties,
       "PropertiesChanged",
       {session, QVariantMap{{"Active", true}}, QStringList{}},
       0},
      {"locked hint",
       kSessionPath,
       properties,
       "PropertiesChanged",
       {session, QVariantMap{{"LockedHint", true}}, QStringList{}},
       1},
      {"unlocked hint",
       kSessionPath,
       properties,
       "PropertiesChanged",
       {session, QVariantMap{{"LockedHint", false}}, QStringList{}},
       0},
      {"locked hint of another interface",
       kSessionPath,
       properties,
       "PropertiesChanged",
       {manager, QVariantMap{{"LockedHint", true}}, QStringList{}},
       0},
      {"another session locked", "/org/freedesktop/login1/session/_32", session, "Lock", {}, 0},
  };
  // Declared before the watch, whose callback holds a reference to it.
  int ends = 0;
  SessionWatch watch(watched_, [&ends] { ++ends; });
  ASSERT_TRUE(watch.start());
  // The path is filled in by a reply that arrives through the event loop; session signals sent
  // earlier could be missed.
  ASSERT_TRUE(waitUntil([&] { return !watch.sessionPath().isEmpty(); }));
  EXPECT_EQ(watch.sessionPath(), kSessionPath);
  for (const Case& c : cases) {
    ends = 0;
    emitSignal(c.path, c.interface, c.name, c.arguments);
    // A marker signal that ends the share: everything sent before it has arrived by then.
    emitSignal(root, manager, "PrepareForSleep", {true});
    // The marker adds one callback: "suspend" waits for 1 + 1 = 2, "resume" for 1 + 0 = 1.
    ASSERT_TRUE(waitUntil([&] { return ends >= 1 + c.ends; })) << c.what;
    // Delivers what is still pending, so that a surplus callback shows up in the exact comparison.
    QCoreApplication::processEvents();
    EXPECT_EQ(ends, 1 + c.ends) << c.what;
  }
}

TEST(SessionWatchNoBusTest, DoesNothingWithoutABus) {
  SessionWatch watch(QDBusConnection(QStringLiteral("velmora-test-no-bus")), [] {});
  EXPECT_FALSE(watch.start());
}

}  // namespace
}  // namespace shell

#include "session_watch_test.moc"
