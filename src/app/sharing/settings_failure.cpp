#include "app/sharing/settings_failure.h"

#include <array>
#include <string_view>

namespace sharing {
namespace {

struct Row {
  std::string_view code;
  const char16_t* message;
};

// Codes whose message names no port.
constexpr std::array<Row, 18> kRows = {{
    {"invalid_bind", u"所选局域网地址不可用，请检查网络并重新选择本机地址。"},
    {"bind_failed", u"无法监听本机网络地址，请检查网卡和「密码与端口」设置。"},
    {"share_settings", u"无法读写共享设置，请检查用户配置目录的写入权限。"},
    {"shortcut_busy", u"Ctrl+Alt+F10 正被其他程序使用，请释放该快捷键后重试。"},
    {"display_changed", u"显示器配置已变化或缩放不可用，请重新选择显示器。"},
    {"dpi_unavailable", u"显示器配置已变化或缩放不可用，请重新选择显示器。"},
    {"desktop_unavailable", u"当前桌面不可用，请登录并解锁桌面后重试。"},
    {"protected_window", u"此窗口受系统保护，请选择其他窗口。"},
    {"window_unresponsive", u"所选窗口没有响应，请等待应用恢复后重试。"},
    {"unsupported_window_size", u"窗口尺寸不支持，请调整大小后重试。"},
    {"window_changed", u"所选窗口已变化或不可用，请重新选择窗口。"},
    {"window_unavailable", u"所选窗口已变化或不可用，请重新选择窗口。"},
    {"invalid_window", u"所选窗口已变化或不可用，请重新选择窗口。"},
    {"window_not_listed", u"所选窗口已变化或不可用，请重新选择窗口。"},
    {"capture_failed", u"无法采集画面，请检查显示器连接或重新选择可见窗口。"},
    {"audio_unavailable", u"无法采集系统声音，请检查默认播放设备，或取消声音共享后重试。"},
    {"clipboard_unavailable", u"剪贴板不可用，请取消剪贴板共享后重试。"},
    {"not_sharing", u"共享已停止，请重新选择共享内容。"},
}};

}  // namespace

QString shareFailure(const HostFailure& failure, int port) {
  using Kind = HostFailure::Kind;
  if (failure.kind == Kind::load || failure.kind == Kind::address) {
    return QStringLiteral("无法加载共享组件，请完整解压同一版本的安装包。");
  }
  if (failure.kind == Kind::host) {
    const std::string_view code = failure.code;
    const QString p = QString::number(port);
    if (code == "port_in_use") {
      return QStringLiteral("TCP ") + p +
             QStringLiteral(" 已被占用。请在「密码与端口」更换端口或开启自动选端口。");
    }
    if (code == "port_denied") {
      return QStringLiteral("系统拒绝监听 TCP ") + p +
             QStringLiteral(
                 "。该端口可能被其他远程桌面程序独占或被系统保留。请更换端口或开启自动选端口。");
    }
    for (const Row& row : kRows) {
      if (row.code == code) return QString::fromUtf16(row.message);
    }
  }
  return QStringLiteral("无法启动共享，请重新选择显示器或窗口，关闭附加选项后重试。");
}

}  // namespace sharing
