// Session and power events from logind on a D-Bus connection (the system bus in the
// program): the machine preparing to sleep (Manager.PrepareForSleep(true)), this session's
// Lock signal, its LockedHint property becoming true and its Active property going false
// each call `ended`. Unlock (signal or LockedHint false), resume and a session becoming
// active call nothing. Without a connected bus, start() does nothing and
// says so. This session is found without waiting (an asynchronous GetSessionByPID), so
// start-up never hangs on the bus. UI thread only.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace shell {

class SessionWatch : public QObject {
  Q_OBJECT

 public:
  SessionWatch(QDBusConnection bus, std::function<void()> ended);

  // Subscribes; false when there is no bus.
  bool start();
  // This session's object path, once known.
  const QString& sessionPath() const { return sessionPath_; }

 private slots:
  void prepareForSleep(bool sleeping);
  void locked();
  void propertiesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated);

 private:
  void watchSession(const QString& path);

  QDBusConnection bus_;
  std::function<void()> ended_;
  QString sessionPath_;
};

}  // namespace shell
