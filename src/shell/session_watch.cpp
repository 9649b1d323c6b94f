/*
 * Turns several logind signals into calls of one callback. start() subscribes to the sleep signal
 * at once and asks for this session's path; the reply leads to watchSession(), which adds the lock
 * and property subscriptions. The callback may run more than once for one lock, by the signal and
 * then the hint, so it must bear repeats.
 */
#include "shell/session_watch.h"

#include <unistd.h>

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace shell {

namespace {

const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kManagerPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

}  // namespace

SessionWatch::SessionWatch(QDBusConnection bus, std::function<void()> ended)
    : bus_(std::move(bus)), ended_(std::move(ended)) {}

bool SessionWatch::start() {
  if (!bus_.isConnected()) return false;
  bus_.connect(kService, kManagerPath, kManager, QStringLiteral("PrepareForSleep"), this,
               SLOT(prepareForSleep(bool)));
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kManagerPath, kManager,
                                                     QStringLiteral("GetSessionByPID"));
  call << static_cast<uint>(::getpid());
  // The watcher is a child of this object, so a reply that comes after its destruction calls
  // nothing.
  auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call), this);
  connect(watcher, &QDBusPendingCallWatcher::finished, this,
          [this](QDBusPendingCallWatcher* finished) {
            const QDBusPendingReply<QDBusObjectPath> reply = *finished;
            // On an error reply sessionPath_ stays empty and only sleep is watched, although
            // start() has already returned true.
            if (reply.isValid()) watchSession(reply.value().path());
            finished->deleteLater();
          });
  return true;
}

void SessionWatch::watchSession(const QString& path) {
  sessionPath_ = path;
  bus_.connect(kService, path, kSession, QStringLiteral("Lock"), this, SLOT(locked()));
  bus_.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
               SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
}

void SessionWatch::prepareForSleep(bool sleeping) {
  if (sleeping && ended_) ended_();
}

void SessionWatch::locked() {
  if (ended_) ended_();
}

void SessionWatch::propertiesChanged(const QString& interface, const QVariantMap& changed,
                                     const QStringList& /*invalidated*/) {
  // This signal covers every interface of the session object, so changes of others are ignored.
  if (interface != kSession || !ended_) return;
  // A locker may only set LockedHint (through SetLockedHint) without the Lock signal.
  const auto active = changed.find(QStringLiteral("Active"));
  const auto lockedHint = changed.find(QStringLiteral("LockedHint"));
  // A property missing from `changed` counts as not having ended anything: {Active: false} calls
  // ended_, while {LockedHint: false} alone does not.
  const bool inactive = active != changed.end() && !active->toBool();
  const bool locked = lockedHint != changed.end() && lockedHint->toBool();
  if (inactive || locked) ended_();
}

}  // namespace shell
