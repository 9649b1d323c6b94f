/*
 * Keeps the viewer's endpoint text, decides which endpoint forms are accepted, opens the decoder
 * library and words errors for the user. The endpoint lives in one process-wide slot, filled from
 * the environment on first read or by setEndpoint(), without a lock. Each form has its own test: a
 * pattern fixes the spelling, then numeric checks fix the ranges, and validEndpoint() combines
 * them. The library path comes from the environment or the executable's folder, and a failed load
 * becomes an error value that connectionError() can word.
 */
#include "app/viewer/client_native.h"

#include <dlfcn.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include "app/home/password_login.h"

namespace viewer {

namespace {

// An optional tells "not read yet" from "set to empty": once setEndpoint() has stored an empty
// text, the environment is not consulted again.
std::optional<QString>& endpointSlot() {
  static std::optional<QString> slot;
  return slot;
}

// A port written without sign or leading zero, 1 to 65535.
bool portInRange(const QString& text) {
  // The callers' patterns settle the spelling; this settles the value. 70000 fits their five
  // digits but is refused here.
  bool ok = false;
  const int port = text.toInt(&ok);
  return ok && port >= 1 && port <= 65535;
}

}  // namespace

QString endpointFromEnvironment() {
  if (const char* socket = std::getenv("ORVIX_SOCKET")) return QString::fromUtf8(socket);
  if (const char* url = std::getenv("ORVIX_URL")) return QString::fromUtf8(url);
  return {};
}

QString endpoint() {
  auto& slot = endpointSlot();
  if (!slot) slot = endpointFromEnvironment();
  return *slot;
}

void setEndpoint(const QString& text) { endpointSlot() = text; }

// Patterns end in \z: a final line feed never passes for the end of the text.
std::optional<QRegularExpressionMatch> tlsAddress(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^orvix\\+tls://((?:[0-9]{1,3}\\.){3}[0-9]{1,3}):([1-9][0-9]{0,4})#([0-9a-f]{64})\\."
      "([0-9a-f]{64})\\z"));
  QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch()) return std::nullopt;
  const QStringList parts = match.captured(1).split(QLatin1Char('.'));
  for (qsizetype i = 0; i < parts.size(); ++i) {
    const QString& part = parts[i];
    if (part.size() > 1 && part.startsWith(QLatin1Char('0'))) return std::nullopt;
    const int value = part.toInt();
    if (value > 255) return std::nullopt;
    if (i == 0 && (value < 1 || value > 223)) return std::nullopt;
  }
  if (!portInRange(match.captured(2))) return std::nullopt;
  return match;
}

std::optional<QRegularExpressionMatch> loopbackAddress(const QString& text) {
  static const QRegularExpression pattern(
      QStringLiteral("^orvix://127\\.0\\.0\\.1:([1-9][0-9]{0,4})#[a-fA-F0-9]{64}\\z"));
  QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch() || !portInRange(match.captured(1))) return std::nullopt;
  return match;
}

bool loopbackHttp(const QString& text) {
  static const QString prefix = QStringLiteral("http://127.0.0.1:");
  if (!text.startsWith(prefix)) return false;
  // The port as written: digits up to the path, query or fragment, no leading zero.
  static const QRegularExpression port(QStringLiteral("^([1-9][0-9]{0,4})(?:[/?#]|$)"));
  // Checked on the raw text because QUrl reports the port as a number, which no longer shows how
  // it was written.
  const QRegularExpressionMatch written = port.match(QStringView(text).mid(prefix.size()));
  if (!written.hasMatch() || !portInRange(written.captured(1))) return false;
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("http")) return false;
  if (url.host() != QLatin1String("127.0.0.1")) return false;
  if (url.port() < 1 || url.port() > 65535) return false;
  if (!url.userInfo().isEmpty()) return false;
  return !url.fragment(QUrl::FullyEncoded).isEmpty();
}

bool validEndpoint(const QString& text) {
  if (home::relayMatch(text)) return true;
  // This prefix settles the form: a text that fails the TLS test is refused without trying the
  // loopback rules.
  if (text.startsWith(QLatin1String("orvix+tls://"))) return tlsAddress(text).has_value();
  if (loopbackAddress(text)) return true;
  return loopbackHttp(text);
}

std::string executableDir() {
  std::error_code ec;
  // Linux keeps a link to the running executable here; if it can't be read, the empty result makes
  // libraryPath() fall back to the current directory.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return {};
  return self.parent_path().string();
}

std::string libraryPath() {
  const char* configured = std::getenv("ORVIX_LIB");
  if (configured != nullptr && *configured != '\0') {
    std::string path(configured);
    // dlopen searches the library path for a name without '/'; this is always a file.
    if (path.find('/') == std::string::npos) path.insert(0, "./");
    return path;
  }
  const std::string dir = executableDir();
  return (dir.empty() ? std::string(".") : dir) + "/liborvix_web.so";
}

Result<void*> openLibrary() {
  const std::string path = libraryPath();
  // RTLD_NOW resolves the library's functions at load, so a missing one fails here and not at a
  // later call. RTLD_LOCAL keeps its symbols from serving libraries loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Must follow the failed dlopen directly: another dl call could replace or clear the message.
    const char* why = dlerror();
    return ViewerError::other(why != nullptr ? why : "library_unavailable");
  }
  return handle;
}

QString connectionError(const ViewerError& error) {
  struct Row {
    const char* code;
    const char* text;
  };
  // Keep the count equal to the rows: a surplus element would have a null code, which the string
  // comparison below must not be given.
  static constexpr std::array<Row, 11> kStates = {{
      {"bad_password", "密码错误、已使用或已过期，请向共享方获取新密码。"},
      {"rate_limited", "尝试次数过多，请稍后再试。"},
      {"offline", "设备未上线或正在被查看，请确认对方已开启 ID 连接。"},
      {"invalid_protocol", "对方未提供 Velmora 远程桌面服务。"},
      {"invalid_endpoint", "连接地址无效，请复制完整的共享链接。"},
      {"tls_mismatch", "服务器证书指纹不匹配，已阻止连接。请向共享方核对链接。"},
      {"unauthorized", "共享授权已失效或被拒绝，请获取新的链接。"},
      {"busy", "共享端的查看名额已满，请稍后重试。"},
      {"unavailable", "远端窗口暂时不可用，正在重试。"},
      {"capture_failed", "远端窗口无法采集，请检查窗口状态和录屏权限。"},
      {"window_changed", "共享窗口已变化，请让共享方重新选择窗口。"},
  }};
  const char* fallback = "无法读取远端画面，请检查共享状态。";
  switch (error.kind) {
    case ErrorKind::state:
      // Codes must match exactly; a state code without a row gets the general sentence.
      for (const Row& row : kStates) {
        if (error.code == row.code) return QString::fromUtf8(row.text);
      }
      return QString::fromUtf8(fallback);
    case ErrorKind::timeout:
      return QString::fromUtf8("连接超时，请检查网络和远端共享状态。");
    case ErrorKind::tls:
      return QString::fromUtf8("安全连接失败，请检查共享链接及远端证书。");
    case ErrorKind::socket:
      // Without an OS number, or with one not listed, control leaves the inner switch and reaches
      // the general socket sentence below it.
      if (error.osError) {
        switch (*error.osError) {
          case 51:
          case 65:
          case 101:
          case 113:
          case 10051:
          case 10065:
            return QString::fromUtf8("网络无法到达这台设备。请检查双方网络和共享网卡。");
          case 60:
          case 110:
          case 10060:
            return QString::fromUtf8("连接超时。请检查防火墙和局域网隔离设置。");
          case 61:
          case 111:
          case 10061:
            return QString::fromUtf8("远端端口拒绝连接。请确认已开始共享，重启后需使用新邀请。");
          default:
            break;
        }
      }
      return QString::fromUtf8("无法连接共享端，请检查地址、网络和共享状态。");
    case ErrorKind::http:
      return QString::fromUtf8("无法连接共享端，请检查地址、网络和共享状态。");
    case ErrorKind::format:
      return QString::fromUtf8("画面数据异常，正在请求完整画面。");
    case ErrorKind::other:
      break;
  }
  return QString::fromUtf8(fallback);
}

}  // namespace viewer
