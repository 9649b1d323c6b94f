#include "app/sharing/transfer_texts.h"

#include <array>
#include <utility>

namespace sharing {

QString sizeText(std::int64_t bytes) {
  constexpr std::int64_t kKiB = 1024;
  constexpr std::int64_t kMiB = 1024 * 1024;
  if (bytes < kKiB) return QString::number(bytes) + QStringLiteral(" B");
  const bool mib = bytes >= kMiB;
  const double value = static_cast<double>(bytes) / static_cast<double>(mib ? kMiB : kKiB);
  // QString::number, unlike printf, never follows the process locale's decimal mark.
  return QString::number(value, 'f', mib ? 2 : 1) +
         (mib ? QStringLiteral(" MiB") : QStringLiteral(" KiB"));
}

QString errorText(std::string_view code) {
  static const std::array<std::pair<std::string_view, const char*>, 9> kTexts{{
      {"exists", "目标文件已存在，未覆盖。请选择其他目录并重新邀请。"},
      {"expired", "邀请、接收确认或重连已超时，请重新邀请。"},
      {"invalid", "请选择普通文件，或检查文件名、地址和邀请链接。"},
      {"size", "单个文件不能超过 8 GiB。"},
      {"tls", "无法验证发送方证书。"},
      {"digest", "文件变化或校验失败，已取消。"},
      {"changed", "文件变化或校验失败，已取消。"},
      {"publish", "无法保存。请选择支持硬链接的本地磁盘。"},
      {"unavailable", "请更新 Velmora 后重试。"},
  }};
  for (const auto& [known, text] : kTexts)
    if (known == code) return QString::fromUtf8(text);
  return QStringLiteral("传输未完成或未收到确认，请核对文件和网络后重新邀请。");
}

std::string_view phaseText(TransferPhase phase) {
  switch (phase) {
    case TransferPhase::offer:
      return "offer";
    case TransferPhase::waiting:
      return "waiting";
    case TransferPhase::stream:
      return "stream";
    case TransferPhase::retry:
      return "retry";
    case TransferPhase::approval:
      return "approval";
    case TransferPhase::done:
      return "done";
    case TransferPhase::error:
      return "error";
    case TransferPhase::none:
    case TransferPhase::other:
      return "";
  }
  return "";
}

TransferPhase transferPhase(std::string_view text) {
  if (text.empty()) return TransferPhase::none;
  for (TransferPhase phase :
       {TransferPhase::offer, TransferPhase::waiting, TransferPhase::stream, TransferPhase::retry,
        TransferPhase::approval, TransferPhase::done, TransferPhase::error}) {
    if (phaseText(phase) == text) return phase;
  }
  return TransferPhase::other;
}

}  // namespace sharing
