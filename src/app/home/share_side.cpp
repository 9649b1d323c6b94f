#include "app/home/share_side.h"

#include "app/net/endpoint.h"
#include "app/net/login_target.h"

namespace home {

QString ShareSide::peerLabel(const QString& endpoint) const {
  if (const auto relay = connection::relayMatch(endpoint)) {
    return QStringLiteral("中继 · ") + connection::groupCode(relay->deviceId, 3);
  }
  if (const auto tls = connection::tlsAddress(endpoint)) {
    return QStringLiteral("局域网 · ") + tls->captured(1) + QLatin1Char(':') + tls->captured(2);
  }
  return QStringLiteral("本地连接");
}

ShareSide& noShareSide() {
  static ShareSide side;
  return side;
}

}  // namespace home
