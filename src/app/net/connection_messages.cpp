#include "app/net/connection_messages.h"

#include <cerrno>

namespace connection {

namespace {

// The OS error numbers of a failed connect as the three families of systems number them:
// Linux (<cerrno> here), Windows sockets, and the BSD-derived systems.
constexpr int kWinNetUnreachable = 10051;
constexpr int kWinHostUnreachable = 10065;
constexpr int kWinTimedOut = 10060;
constexpr int kWinRefused = 10061;
constexpr int kBsdNetUnreachable = 51;
constexpr int kBsdHostUnreachable = 65;
constexpr int kBsdTimedOut = 60;
constexpr int kBsdRefused = 61;

const char* const kDefault = "无法读取远端画面，请检查共享状态。";
const char* const kCannotConnect = "无法连接共享端，请检查地址、网络和共享状态。";

const char* stateText(ErrorCode code) {
  switch (code) {
    case ErrorCode::bad_password:
      return "密码错误、已使用或已过期，请向共享方获取新密码。";
    case ErrorCode::rate_limited:
      return "尝试次数过多，请稍后再试。";
    case ErrorCode::offline:
      return "设备未上线或正在被查看，请确认对方已开启 ID 连接。";
    case ErrorCode::invalid_protocol:
      return "对方未提供 Velmora 远程桌面服务。";
    case ErrorCode::invalid_endpoint:
      return "连接地址无效，请复制完整的共享链接。";
    case ErrorCode::tls_mismatch:
      return "服务器证书指纹不匹配，已阻止连接。请向共享方核对链接。";
    case ErrorCode::unauthorized:
      return "共享授权已失效或被拒绝，请获取新的链接。";
    case ErrorCode::busy:
      return "共享端的查看名额已满，请稍后重试。";
    case ErrorCode::unavailable:
      return "远端窗口暂时不可用，正在重试。";
    case ErrorCode::capture_failed:
      return "远端窗口无法采集，请检查窗口状态和录屏权限。";
    case ErrorCode::window_changed:
      return "共享窗口已变化，请让共享方重新选择窗口。";
    case ErrorCode::closed:
    case ErrorCode::client_unavailable:
    case ErrorCode::session_changed:
    case ErrorCode::loopback_url_required:
    case ErrorCode::request_too_large:
    case ErrorCode::read_only:
    case ErrorCode::expired_frame:
    case ErrorCode::input_rejected:
    case ErrorCode::input_blocked:
    case ErrorCode::input_busy:
    case ErrorCode::remote_error:
    case ErrorCode::invalid_reply:
    case ErrorCode::invalid_json:
    case ErrorCode::input_too_large:
    case ErrorCode::too_many_fragments:
    case ErrorCode::unexpected_reply:
    case ErrorCode::invalid_input:
    case ErrorCode::invalid_pixel_buffer:
    case ErrorCode::missing_reference:
    case ErrorCode::decoder_refused:
    case ErrorCode::invalid_utf8:
    case ErrorCode::socket_open:
    case ErrorCode::connect_failed:
    case ErrorCode::connect_timeout:
    case ErrorCode::socket_setup:
    case ErrorCode::session_closed:
    case ErrorCode::connection_refused:
    case ErrorCode::socket_timeout:
    case ErrorCode::socket_error:
    case ErrorCode::tls_failed:
    case ErrorCode::http_failed:
    case ErrorCode::http_status:
    case ErrorCode::timeout:
    case ErrorCode::library_unavailable:
    case ErrorCode::missing_export:
    case ErrorCode::invalid_metadata:
      return kDefault;
  }
  return kDefault;
}

const char* socketText(std::optional<int> osError) {
  if (!osError) return kCannotConnect;
  switch (*osError) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case kWinNetUnreachable:
    case kWinHostUnreachable:
    case kBsdNetUnreachable:
    case kBsdHostUnreachable:
      return "网络无法到达这台设备。请检查双方网络和共享网卡。";
    case ETIMEDOUT:
    case kWinTimedOut:
    case kBsdTimedOut:
      return "连接超时。请检查防火墙和局域网隔离设置。";
    case ECONNREFUSED:
    case kWinRefused:
    case kBsdRefused:
      return "远端端口拒绝连接。请确认已开始共享，重启后需使用新邀请。";
    default:
      return kCannotConnect;
  }
}

}  // namespace

QString connectionError(const ViewerError& error) {
  switch (error.kind) {
    case ErrorKind::state:
      return QString::fromUtf8(stateText(error.code));
    case ErrorKind::timeout:
      return QString::fromUtf8("连接超时，请检查网络和远端共享状态。");
    case ErrorKind::tls:
      return QString::fromUtf8("安全连接失败，请检查共享链接及远端证书。");
    case ErrorKind::socket:
      return QString::fromUtf8(socketText(error.osError));
    case ErrorKind::http:
      return QString::fromUtf8(kCannotConnect);
    case ErrorKind::format:
      return QString::fromUtf8("画面数据异常，正在请求完整画面。");
    case ErrorKind::other:
      break;
  }
  return QString::fromUtf8(kDefault);
}

}  // namespace connection
