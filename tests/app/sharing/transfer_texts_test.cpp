// The transfer dialog's size texts and error sentences.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "app/sharing/transfer_texts.h"

namespace {

TEST(TransferTexts, SizesReadInTheirUnit) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0 B"},
      {1023, "1023 B"},
      {1024, "1.0 KiB"},
      {1536, "1.5 KiB"},
      {1'048'575, "1024.0 KiB"},
      {1'048'576, "1.00 MiB"},
      {1'572'864, "1.50 MiB"},
      {8'589'934'592, "8192.00 MiB"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(sharing::sizeText(c.bytes).toStdString(), c.text) << c.bytes;
}

TEST(TransferTexts, EveryErrorCodeHasItsSentence) {
  const std::string general = "传输未完成或未收到确认，请核对文件和网络后重新邀请。";
  const struct {
    const char* code;
    std::string text;
  } cases[] = {
      {"exists", "目标文件已存在，未覆盖。请选择其他目录并重新邀请。"},
      {"expired", "邀请、接收确认或重连已超时，请重新邀请。"},
      {"invalid", "请选择普通文件，或检查文件名、地址和邀请链接。"},
      {"size", "单个文件不能超过 8 GiB。"},
      {"tls", "无法验证发送方证书。"},
      {"digest", "文件变化或校验失败，已取消。"},
      {"changed", "文件变化或校验失败，已取消。"},
      {"publish", "无法保存。请选择支持硬链接的本地磁盘。"},
      {"unavailable", "请更新 Velmora 后重试。"},
      {"", general},
      {"busy", general},
      {"EXISTS", general},
  };
  for (const auto& c : cases) EXPECT_EQ(sharing::errorText(c.code).toStdString(), c.text) << c.code;
}

TEST(TransferTexts, PhasesAreReadOnceFromTheirText) {
  using sharing::TransferPhase;
  const struct {
    const char* text;
    TransferPhase phase;
  } cases[] = {
      {"offer", TransferPhase::offer},       {"waiting", TransferPhase::waiting},
      {"stream", TransferPhase::stream},     {"retry", TransferPhase::retry},
      {"approval", TransferPhase::approval}, {"done", TransferPhase::done},
      {"error", TransferPhase::error},       {"", TransferPhase::none},
      {"Done", TransferPhase::other},        {"sending", TransferPhase::other},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sharing::transferPhase(c.text), c.phase) << c.text;
    if (c.phase != TransferPhase::other) {
      EXPECT_EQ(sharing::phaseText(c.phase), c.text);
    }
  }
}

}  // namespace
