// The message table of failed share steps.
#include <gtest/gtest.h>

#include <QString>

#include "app/sharing/failure_messages.h"
#include "host/share_error.h"

namespace sharing {
namespace {

using Kind = HostFailure::Kind;

struct Case {
  HostFailure failure;
  int port;
  QString message;
};

TEST(ShareFailure, EachCodeAndKindGetsItsMessage) {
  const QString load = QStringLiteral("无法加载共享组件，请完整解压同一版本的安装包。");
  const QString general =
      QStringLiteral("无法启动共享，请重新选择显示器或窗口，关闭附加选项后重试。");
  const QString window = QStringLiteral("所选窗口已变化或不可用，请重新选择窗口。");
  const QString display = QStringLiteral("显示器配置已变化或缩放不可用，请重新选择显示器。");
  const Case cases[] = {
      {HostFailure::host(HostCode::port_in_use), 21118,
       QStringLiteral("TCP 21118 已被占用。请在「密码与端口」更换端口或开启自动选端口。")},
      {HostFailure::host(HostCode::port_denied), 21118,
       QStringLiteral("系统拒绝监听 TCP 21118。该端口可能被其他远程桌面程序独占或被系统保留。"
                      "请更换端口或开启自动选端口。")},
      {HostFailure::host(HostCode::port_in_use), 1024,
       QStringLiteral("TCP 1024 已被占用。请在「密码与端口」更换端口或开启自动选端口。")},
      {HostFailure::host(HostCode::invalid_bind), 0,
       QStringLiteral("所选局域网地址不可用，请检查网络并重新选择本机地址。")},
      {HostFailure::host(HostCode::bind_failed), 0,
       QStringLiteral("无法监听本机网络地址，请检查网卡和「密码与端口」设置。")},
      {HostFailure::host(HostCode::share_settings), 0,
       QStringLiteral("无法读写共享设置，请检查用户配置目录的写入权限。")},
      {HostFailure::host(HostCode::shortcut_busy), 0,
       QStringLiteral("Ctrl+Alt+F10 正被其他程序使用，请释放该快捷键后重试。")},
      {HostFailure::host(HostCode::display_changed), 0, display},
      {HostFailure::host(HostCode::dpi_unavailable), 0, display},
      {HostFailure::host(HostCode::desktop_unavailable), 0,
       QStringLiteral("当前桌面不可用，请登录并解锁桌面后重试。")},
      {HostFailure::host(HostCode::protected_window), 0,
       QStringLiteral("此窗口受系统保护，请选择其他窗口。")},
      {HostFailure::host(HostCode::window_unresponsive), 0,
       QStringLiteral("所选窗口没有响应，请等待应用恢复后重试。")},
      {HostFailure::host(HostCode::unsupported_window_size), 0,
       QStringLiteral("窗口尺寸不支持，请调整大小后重试。")},
      {HostFailure::host(HostCode::window_changed), 0, window},
      {HostFailure::host(HostCode::window_unavailable), 0, window},
      {HostFailure::host(HostCode::invalid_window), 0, window},
      {HostFailure::host(HostCode::window_not_listed), 0, window},
      {HostFailure::host(HostCode::capture_failed), 0,
       QStringLiteral("无法采集画面，请检查显示器连接或重新选择可见窗口。")},
      {HostFailure::host(HostCode::audio_unavailable), 0,
       QStringLiteral("无法采集系统声音，请检查默认播放设备，或取消声音共享后重试。")},
      {HostFailure::host(HostCode::clipboard_unavailable), 0,
       QStringLiteral("剪贴板不可用，请取消剪贴板共享后重试。")},
      {HostFailure::host(HostCode::not_sharing), 0,
       QStringLiteral("共享已停止，请重新选择共享内容。")},
      {HostFailure::host(HostCode::host_error), 0, general},
      {HostFailure::host(HostCode::invalid), 0, general},
      {HostFailure::host(HostCode::transfer), 0, general},
      {HostFailure::refused("no_sound"), 0, general},
      {HostFailure::refused(""), 0, general},
      {HostFailure{}, 0, general},
      // A code only counts for a host error.
      {HostFailure::format("port_in_use"), 0, general},
      {HostFailure::load("host_start"), 0, load},
      {HostFailure::address("fe80::1%x"), 0, load},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shareFailure(c.failure, c.port), c.message)
        << c.failure.text() << " " << static_cast<int>(c.failure.kind);
  }
}

// Every refusal the host library can send, read as the sharing screens read it: each one
// has its own message; only the library's own fault gets the general text.
TEST(ShareFailure, EveryHostCodeHasItsOwnMessage) {
  const QString general =
      QStringLiteral("无法启动共享，请重新选择显示器或窗口，关闭附加选项后重试。");
  for (const host::ShareError e : host::kShareErrors) {
    const HostFailure read = HostFailure::refused(host::code(e));
    EXPECT_NE(read.code, HostCode::other) << host::code(e);
    EXPECT_EQ(shareFailure(read, 21118) == general, e == host::ShareError::host_error)
        << host::code(e);
  }
}

}  // namespace
}  // namespace sharing
