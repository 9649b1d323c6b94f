#include "app/home/desktop_state.h"

#include <QMetaObject>
#include <QPointer>

#include <utility>

#include "app/home/device_id.h"
#include "app/home/program_calls.h"
#include "app/net/endpoint.h"
#include "app/net/login_target.h"

namespace home {
namespace {

// Carries the program's close notice, which may come from any thread, to the UI event
// loop. Lives for the whole process, so the native callback never meets a dead object.
class CloseRelay : public QObject {
  Q_OBJECT

 signals:
  void closed();
};

CloseRelay& closeRelay() {
  static auto* relay = new CloseRelay;  // never destroyed: the program may still call
  return *relay;
}

void closeTrampoline() {
  QMetaObject::invokeMethod(&closeRelay(), &CloseRelay::closed, Qt::QueuedConnection);
}

bool remembered(const QString& endpoint) {
  return endpoint.startsWith(QLatin1String("orvix+tls://")) || connection::relayMatch(endpoint);
}

}  // namespace

DesktopState::DesktopState(DesktopUi& ui, ShareSide& share, Connections connections,
                           std::function<QString()> deviceIds, QObject* parent)
    : QObject(parent),
      ui_(ui),
      share_(share),
      connections_(std::move(connections)),
      deviceIds_(deviceIds ? std::move(deviceIds) : std::function<QString()>(localDeviceId)),
      viewing_(!connection::endpoint().isEmpty()),
      viewingAtStart_(viewing_) {
  connections_.load();
}

DesktopState::~DesktopState() { end(); }

const QString& DesktopState::deviceId() {
  if (!deviceId_) deviceId_ = deviceIds_();
  return *deviceId_;
}

void DesktopState::update(const std::function<void()>& change) {
  change();
  emit changed();
}

void DesktopState::start() {
  if (started_) return;
  started_ = true;
  if (hasExport(kOnCloseExport)) {
    connect(&closeRelay(), &CloseRelay::closed, this, &DesktopState::windowClosed);
    closeListener_ = notifyOnClose(&closeTrampoline);
  }
  setObservedHook([this] { observed(); });
  setReplaceCallback([this] { replaceInvitation(); });
  share_.setEvents({.changed = [this] { emit changed(); }});
}

void DesktopState::end() {
  if (!started_) return;
  started_ = false;
  if (closeListener_) {
    notifyOnClose(nullptr);
    disconnect(&closeRelay(), nullptr, this, nullptr);
    closeListener_ = false;
  }
  setObservedHook({});
  setReplaceCallback({});
  share_.setEvents({});
  if (share_.shareRunning()) share_.stop();
}

void DesktopState::clearSelection() {
  update([this] { selected_.reset(); });
}

void DesktopState::connectTo(std::optional<QString> invitation) {
  const QString text = invitation ? *invitation : field_.text().trimmed();
  const std::optional<QString> target = connection::loginTarget(text);
  if (selected_ && !invitation) {
    const std::optional<QString> key = target ? target : Connections::keyFor(text);
    if (key != selected_) {
      ui_.notice(mismatchNotice());
      return;
    }
  }
  if (!target) {
    finishConnect(text);
    return;
  }
  if (*target == deviceId()) {
    ui_.notice(ownIdNotice());
    return;
  }
  QPointer<DesktopState> self(this);
  ui_.openLogin(*target, [self](std::optional<QString> result) {
    if (!self || !self->started_ || !result) return;
    self->finishConnect(*result);
  });
}

void DesktopState::finishConnect(const QString& text) {
  if (!connection::validEndpoint(text)) {
    ui_.notice(invalidNotice());
    return;
  }
  update([&] {
    connection::setEndpoint(text);
    viewing_ = true;
    field_.clear();
    selected_.reset();
  });
}

void DesktopState::open(const QString& key) {
  if (const auto invitation = connections_.invite(key)) {
    connectTo(*invitation);
    return;
  }
  if (!key.contains(QLatin1Char(':')) && !connection::isDeviceId(key)) {
    // An old record without a port: offer the default port, selected, and connect nothing.
    update([this] { selected_.reset(); });
    const int length = static_cast<int>(key.size());
    field_.setValue({key + QLatin1Char(':') + QString::number(kDefaultPort), length + 1, 5});
    field_.requestFocus();
    ui_.notice(oldRecordNotice());
    return;
  }
  if (connection::isDeviceId(key)) {
    update([this] { selected_.reset(); });
    field_.setText(key);
  } else {
    field_.setText(key);
    update([&] { selected_ = key; });
  }
  connectTo();
}

void DesktopState::forget(const QString& key) {
  update([&] {
    connections_.forget(key);
    if (selected_ == key) selected_.reset();
  });
}

void DesktopState::disconnectView() {
  if (fullscreen()) toggleFullscreen();
  update([this] {
    viewing_ = false;
    connection::setEndpoint({});
  });
}

void DesktopState::replaceInvitation() {
  if (fullscreen()) toggleFullscreen();
  update([this] {
    connections_.expire(connection::endpoint());
    viewing_ = false;
    connection::setEndpoint({});
    selected_.reset();
    field_.clear();
  });
  field_.requestFocus();
}

void DesktopState::observed() {
  if (!viewing_) return;
  const QString viewed = connection::endpoint();
  if (remembered(viewed)) connections_.remember(viewed);
}

void DesktopState::windowClosed() {
  if (started_ && viewing_) disconnectView();
}

void DesktopState::firstFrameDrawn() {
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  if (viewingAtStart_ || !started_ || viewing_ || share_.shareRunning()) return;
  share_.startupShare();
}

}  // namespace home

#include "desktop_state.moc"
