#include "app/sharing/failure_messages.h"

namespace sharing {
namespace {

QString general() {
  return QStringLiteral("无法启动共享，请重新选择显示器或窗口，关闭附加选项后重试。");
}

QString hostMessage(HostCode code, int port) {
  const QString window = QStringLiteral("所选窗口已变化或不可用，请重新选择窗口。");
  switch (code) {
    case HostCode::port_in_use:
      return QStringLiteral("TCP ") + QString::number(port) +
             QStringLiteral(" 已被占用。请在「密码与端口」更换端口或开启自动选端口。");
    case HostCode::port_denied:
      return QStringLiteral("系统拒绝监听 TCP ") + QString::number(port) +
             QStringLiteral(
                 "。该端口可能被其他远程桌面程序独占或被系统保留。请更换端口或开启自动选端口。");
    case HostCode::invalid_bind:
      return QStringLiteral("所选局域网地址不可用，请检查网络并重新选择本机地址。");
    case HostCode::bind_failed:
      return QStringLiteral("无法监听本机网络地址，请检查网卡和「密码与端口」设置。");
    case HostCode::share_settings:
      return QStringLiteral("无法读写共享设置，请检查用户配置目录的写入权限。");
    case HostCode::shortcut_busy:
      return QStringLiteral("Ctrl+Alt+F10 正被其他程序使用，请释放该快捷键后重试。");
    case HostCode::display_changed:
    case HostCode::dpi_unavailable:
      return QStringLiteral("显示器配置已变化或缩放不可用，请重新选择显示器。");
    case HostCode::desktop_unavailable:
      return QStringLiteral("当前桌面不可用，请登录并解锁桌面后重试。");
    case HostCode::protected_window:
      return QStringLiteral("此窗口受系统保护，请选择其他窗口。");
    case HostCode::window_unresponsive:
      return QStringLiteral("所选窗口没有响应，请等待应用恢复后重试。");
    case HostCode::unsupported_window_size:
      return QStringLiteral("窗口尺寸不支持，请调整大小后重试。");
    case HostCode::window_changed:
    case HostCode::window_unavailable:
    case HostCode::invalid_window:
    case HostCode::window_not_listed:
      return window;
    case HostCode::capture_failed:
      return QStringLiteral("无法采集画面，请检查显示器连接或重新选择可见窗口。");
    case HostCode::audio_unavailable:
      return QStringLiteral("无法采集系统声音，请检查默认播放设备，或取消声音共享后重试。");
    case HostCode::clipboard_unavailable:
      return QStringLiteral("剪贴板不可用，请取消剪贴板共享后重试。");
    case HostCode::not_sharing:
      return QStringLiteral("共享已停止，请重新选择共享内容。");
    case HostCode::host_error:
    case HostCode::invalid:
    case HostCode::transfer:
    case HostCode::other:
      return general();
  }
  return general();
}

}  // namespace

QString shareFailure(const HostFailure& failure, int port) {
  switch (failure.kind) {
    case HostFailure::Kind::load:
    case HostFailure::Kind::address:
      return QStringLiteral("无法加载共享组件，请完整解压同一版本的安装包。");
    case HostFailure::Kind::host:
      return hostMessage(failure.code, port);
    case HostFailure::Kind::format:
      return general();
  }
  return general();
}

}  // namespace sharing
