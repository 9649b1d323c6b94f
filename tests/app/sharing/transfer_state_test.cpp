// The transfer dialog's state against a scripted file service on a virtual clock: the
// start form, each phase's texts, the 200 ms poll, "cancel" on close, the invitation's
// length rule and where its secret may go, and the errors the dialog makes itself.
#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/sharing/transfer_fakes.h"
#include "app/sharing/transfer_state.h"

namespace {

using sharing::TransferItem;
using sharing::detail::TransferState;
using transfertest::FakeFileService;
using Ops = std::vector<std::string>;

const char kInvite[] = "orvix+file://10.0.0.7:4100#secret-token";

// Every visible text of the content: labels, buttons, the check box, the field's label.
std::vector<std::string> texts(const TransferState& state) {
  std::vector<std::string> all;
  for (const TransferItem& item : state.content()) {
    if (!item.text.isEmpty()) all.push_back(item.text.toStdString());
    for (const QString& choice : item.choices) all.push_back(choice.toStdString());
  }
  return all;
}

const TransferItem* find(const std::vector<TransferItem>& items, TransferItem::Kind kind) {
  for (const TransferItem& item : items)
    if (item.kind == kind) return &item;
  return nullptr;
}

const TransferItem* button(const std::vector<TransferItem>& items, TransferItem::Action action) {
  for (const TransferItem& item : items)
    if (item.kind == TransferItem::Kind::button && item.action == action) return &item;
  return nullptr;
}

std::string writeFile(const QTemporaryDir& dir, const char* name, std::size_t bytes) {
  const std::string path = dir.filePath(QString::fromUtf8(name)).toStdString();
  std::ofstream(path, std::ios::binary) << std::string(bytes, 'x');
  return path;
}

class TransferStateTest : public testing::Test {
 protected:
  // A state opened with `addresses` as the "ips" reply.
  void openWith(
      const std::string& addressesReply = R"({"ok":true,"ips":["192.168.1.5","10.0.0.2"]})") {
    service.reply("addresses", addressesReply);
    state.emplace(
        service.request(), clock,
        [this](const QString& text) {
          copied.push_back(text.toStdString());
          return true;
        },
        [this] { ++changes; });
    state->open();
  }

  // Opens, switches to receive and asks for the offer of `invite` (the reply to "receive"
  // is `receiveReply`).
  void receive(const std::string& receiveReply, const QString& invite = kInvite) {
    openWith();
    service.reply("receive", receiveReply);
    state->setSending(false);
    state->setInvite(invite);
    state->viewOffer();
  }

  // A new service and no state, for the next row of a table.
  void fresh() {
    state.reset();
    service = FakeFileService();
    copied.clear();
  }

  FakeFileService service;
  timing::ManualClock clock;
  std::optional<TransferState> state;
  std::vector<std::string> copied;
  int changes = 0;
};

TEST_F(TransferStateTest, SendsAChosenFileAndPollsUntilDone) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string path = writeFile(dir, "报告.pdf", 1536);
  openWith();
  EXPECT_EQ(state->lanAddress(), "192.168.1.5");
  EXPECT_EQ(texts(*state),
            (std::vector<std::string>{"局域网 · 192.168.1.5", "局域网 · 10.0.0.2", "选择本地文件",
                                      "仅发送所选文件，单个文件最大 8 GiB。",
                                      "优先远控，发送限速 8 MiB/s", "创建一次性文件邀请"}));
  EXPECT_FALSE(button(state->content(), TransferItem::Action::createInvite)->enabled);

  state->setLanAddress(1);
  state->setPriority(false);
  state->fileChosen(path);
  EXPECT_EQ(texts(*state)[2], "重新选择");
  EXPECT_EQ(texts(*state)[3], path + " · 1.5 KiB");
  ASSERT_TRUE(button(state->content(), TransferItem::Action::createInvite)->enabled);

  service.reply(
      "send",
      R"({"ok":true,"phase":"waiting","name":"报告.pdf","size":1536,"invite":"orvix+file://x#tok"})");
  service.reply(
      "poll", R"({"phase":"waiting","name":"报告.pdf","size":1536,"invite":"orvix+file://x#tok"})");
  state->createInvite();
  EXPECT_EQ(service.calls.back().args,
            R"({"path":")" + path + R"(","ip":"10.0.0.2","priority":false})");
  EXPECT_EQ(
      texts(*state),
      (std::vector<std::string>{
          "报告.pdf · 1.5 KiB",
          "仅将链接发给可信设备。持有者可以下载该文件一次，邀请 5 分钟内有效。请保持窗口打开。",
          "复制文件邀请"}));
  EXPECT_EQ(state->actionText().toStdString(), "取消传输");

  state->copyInvite();
  EXPECT_EQ(copied, std::vector<std::string>{"orvix+file://x#tok"});
  EXPECT_EQ(texts(*state).back(), "文件邀请已复制");

  clock.advance(199);
  EXPECT_EQ(service.ops(), (Ops{"addresses", "send"}));
  clock.advance(1);
  EXPECT_EQ(service.ops(), (Ops{"addresses", "send", "poll"}));
  EXPECT_EQ(texts(*state).back(), "文件邀请已复制");  // still, while the dialog is open

  service.reply("poll", R"({"phase":"stream","done":768,"size":1536})");
  service.reply("poll", R"({"phase":"done"})");
  clock.advance(200);
  clock.advance(200);  // the "stream" reply
  EXPECT_EQ(state->content()[0].progress, 0.5);
  EXPECT_EQ(texts(*state), std::vector<std::string>{"768 B / 1.5 KiB"});
  clock.advance(200);
  EXPECT_EQ(texts(*state), std::vector<std::string>{"对方已接收并核对文件。"});
  EXPECT_EQ(state->actionText().toStdString(), "关闭");
  const std::size_t calls = service.calls.size();
  clock.advance(2000);
  EXPECT_EQ(service.calls.size(), calls);  // the poll ended with "done"

  state->close();
  EXPECT_EQ(service.ops().back(), "cancel");  // also after "done"
  EXPECT_EQ(service.calls.back().args, "{}");
}

TEST_F(TransferStateTest, EachPhaseShowsItsTexts) {
  const std::string general = "传输未完成或未收到确认，请核对文件和网络后重新邀请。";
  const struct {
    const char* reply;
    std::vector<std::string> texts;
    std::optional<double> progress;  // of the first bar; none: no bar or a busy one
    bool bar;
  } cases[] = {
      {R"({"phase":"offer","ip":"10.0.0.7","size":1048576,"name":"<b>a</b>.txt"})",
       {"来自 10.0.0.7 · 1.00 MiB", "<b>a</b>.txt",
        "请核对发送人和文件名。90 秒内选择接收目录。不会覆盖同名文件或自动打开。",
        "选择目录并接收"},
       std::nullopt,
       false},
      {R"({"phase":"stream","done":0,"size":0})", {"0 B / 0 B"}, 1.0, true},
      {R"({"phase":"stream","done":1023,"size":4096})", {"1023 B / 4.0 KiB"}, 1023.0 / 4096, true},
      {R"({"phase":"retry","done":2048,"size":1024})",
       {"连接中断，正在等待原设备恢复连接…", "2.0 KiB / 1.0 KiB"},
       1.0,
       true},
      {R"({"phase":"approval"})", {"等待接收方确认…"}, std::nullopt, true},
      {R"({"phase":"connecting"})", {"正在连接…"}, std::nullopt, true},
      {R"({"ok":true})", {"正在连接…"}, std::nullopt, true},
      {R"({"phase":"done"})", {"文件已通过 SHA-256 校验并保存。"}, std::nullopt, false},
      {R"({"phase":"stream","done":"1","size":null})", {"0 B / 0 B"}, 1.0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    fresh();
    receive(c.reply);
    EXPECT_EQ(texts(*state), c.texts);
    const std::vector<TransferItem> items = state->content();
    const TransferItem* bar = find(items, TransferItem::Kind::progress);
    ASSERT_EQ(bar != nullptr, c.bar);
    if (bar != nullptr) {
      EXPECT_EQ(bar->progress, c.progress);
    }
    if (std::string(c.reply).find("offer") != std::string::npos) {
      EXPECT_TRUE(items[1].name);  // the file name, large and bold
    }
    const bool over = std::string(c.reply).find(R"("phase":"done")") != std::string::npos;
    EXPECT_EQ(state->actionText().toStdString(), over ? "关闭" : "取消传输");
  }
}

TEST_F(TransferStateTest, AnErrorReplyShowsItsSentenceAndEndsTheJob) {
  const struct {
    const char* reply;
    const char* text;
  } cases[] = {
      {R"({"ok":false,"phase":"error","error":"tls"})", "无法验证发送方证书。"},
      {R"({"phase":"error","error":"publish"})", "无法保存。请选择支持硬链接的本地磁盘。"},
      {R"({"phase":"error"})", "传输未完成或未收到确认，请核对文件和网络后重新邀请。"},
      {R"({"phase":"error","error":7})", "传输未完成或未收到确认，请核对文件和网络后重新邀请。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply);
    fresh();
    receive(c.reply);
    EXPECT_EQ(texts(*state), std::vector<std::string>{c.text});
    EXPECT_EQ(state->actionText().toStdString(), "关闭");
    EXPECT_FALSE(state->started());
    clock.advance(1000);
    state->close();
    EXPECT_EQ(service.ops(), (Ops{"addresses", "receive"}));  // no poll, no cancel
  }
}

TEST_F(TransferStateTest, AnInvitationLongerThan4096CharactersIsRefusedUnsent) {
  const struct {
    int length;  // blanks included
    bool sent;
  } cases[] = {{4096, true}, {4097, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    fresh();
    const QString invite =
        QStringLiteral("  ") + QString(c.length - 4, QChar('a')) + QStringLiteral(" \t");
    receive(R"({"phase":"offer","ip":"10.0.0.7","size":1,"name":"a"})", invite);
    if (c.sent) {
      EXPECT_EQ(service.ops(), (Ops{"addresses", "receive"}));
      EXPECT_EQ(
          service.calls.back().args,
          R"({"invite":")" + std::string(static_cast<std::size_t>(c.length - 4), 'a') + R"("})");
    } else {
      EXPECT_EQ(service.ops(), Ops{"addresses"});
      EXPECT_EQ(texts(*state),
                std::vector<std::string>{"请选择普通文件，或检查文件名、地址和邀请链接。"});
      EXPECT_EQ(state->actionText().toStdString(), "关闭");
    }
  }
}

TEST_F(TransferStateTest, TheInvitationStaysInItsFieldAndIsDroppedOnceSent) {
  receive(R"({"phase":"offer","ip":"10.0.0.7","size":3,"name":"a.txt"})");
  EXPECT_EQ(service.calls.back().args, std::string(R"({"invite":")") + kInvite + R"("})");
  EXPECT_TRUE(state->invite().isEmpty());  // the field is cleared once a job started
  for (const std::string& text : texts(*state)) EXPECT_EQ(text.find("secret"), std::string::npos);
  EXPECT_EQ(state->notice().indexOf(QStringLiteral("secret")), -1);
}

TEST_F(TransferStateTest, AFolderChosenForAnOfferIsSavedInto) {
  receive(R"({"phase":"offer","ip":"10.0.0.7","size":3,"name":"a.txt"})");
  service.reply("save", R"({"phase":"stream","done":0,"size":3})");
  state->folderChosen("/home/u/下载");
  EXPECT_EQ(service.calls.back().op, "save");
  EXPECT_EQ(service.calls.back().args, R"({"dir":"/home/u/下载"})");
  state->folderChosen("/tmp");  // the offer is gone: nothing
  EXPECT_EQ(service.ops(), (Ops{"addresses", "receive", "save"}));
}

TEST_F(TransferStateTest, ClosingStopsThePollAndCancelsAnAcceptedJob) {
  receive(R"({"phase":"offer","ip":"10.0.0.7","size":3,"name":"a.txt"})");
  service.reply("poll", R"({"phase":"offer","ip":"10.0.0.7","size":3,"name":"a.txt"})");
  clock.advance(400);
  EXPECT_EQ(service.ops(), (Ops{"addresses", "receive", "poll", "poll"}));
  state->close();
  state->close();
  clock.advance(1000);
  state->folderChosen("/tmp");  // a picker that returns after the dialog closed
  EXPECT_EQ(service.ops(), (Ops{"addresses", "receive", "poll", "poll", "cancel"}));
  state.reset();
  EXPECT_EQ(service.ops().size(), 5u);  // destroying a closed state sends nothing more
}

TEST_F(TransferStateTest, ClosingWhileWaitingSendsCancel) {
  QTemporaryDir dir;
  const std::string path = writeFile(dir, "a.bin", 10);
  openWith();
  state->fileChosen(path);
  service.reply("send", R"({"phase":"waiting","name":"a.bin","size":10,"invite":"i"})");
  state->createInvite();
  state.reset();  // the dialog went away without an explicit close
  EXPECT_EQ(service.ops(), (Ops{"addresses", "send", "cancel"}));
}

TEST_F(TransferStateTest, WithoutLanAddressesNothingCanBeSent) {
  QTemporaryDir dir;
  openWith(R"({"ok":true,"ips":[]})");
  state->fileChosen(writeFile(dir, "a.bin", 10));
  EXPECT_EQ(texts(*state)[0], "没有可用的局域网地址。");
  EXPECT_FALSE(button(state->content(), TransferItem::Action::createInvite)->enabled);
  state->createInvite();
  EXPECT_EQ(service.ops(), Ops{"addresses"});
}

TEST_F(TransferStateTest, AServiceThatCannotListAddressesAsksForAnUpdate) {
  const char* const replies[] = {
      R"({"ok":false,"error":"unsupported"})",
      R"({"ok":true,"ips":"10.0.0.1"})",
      R"({"ok":true,"ips":["10.0.0.1",7]})",
  };
  for (const char* reply : replies) {
    SCOPED_TRACE(reply);
    fresh();
    openWith(reply);
    EXPECT_EQ(texts(*state), std::vector<std::string>{"请更新 Velmora 后重试。"});
    EXPECT_EQ(state->actionText().toStdString(), "关闭");
    state->close();
    EXPECT_EQ(service.ops(), Ops{"addresses"});
  }
  fresh();
  service.fail("addresses", "transfer");
  state.emplace(service.request(), clock, nullptr, nullptr);
  state->open();
  EXPECT_EQ(texts(*state), std::vector<std::string>{"请更新 Velmora 后重试。"});
}

TEST_F(TransferStateTest, AFileThatCannotBeReadEndsInTheGeneralError) {
  QTemporaryDir dir;
  for (const std::string& path :
       {dir.filePath("missing").toStdString(), dir.path().toStdString()}) {
    SCOPED_TRACE(path);
    fresh();
    openWith();
    state->fileChosen(path);
    EXPECT_EQ(texts(*state),
              std::vector<std::string>{"传输未完成或未收到确认，请核对文件和网络后重新邀请。"});
    EXPECT_FALSE(state->filePath());
  }
}

TEST_F(TransferStateTest, AFailedRequestKeepsTheLastReplyAndSaysSo) {
  receive(R"({"phase":"stream","done":1,"size":2})");
  service.fail("poll", "transfer");
  service.reply("poll", R"({"phase":"stream","done":2,"size":2})");
  clock.advance(200);
  EXPECT_EQ(texts(*state), std::vector<std::string>{"1 B / 2 B"});
  EXPECT_NE(state->notice().indexOf(QStringLiteral("transfer")), -1);
  clock.advance(200);  // the poll goes on
  EXPECT_EQ(texts(*state), std::vector<std::string>{"2 B / 2 B"});
  EXPECT_TRUE(state->notice().isEmpty());

  fresh();
  openWith();
  service.fail("receive", "invalid");
  state->setSending(false);
  state->setInvite(kInvite);
  state->viewOffer();
  EXPECT_EQ(find(state->content(), TransferItem::Kind::inviteField)->text, "粘贴文件邀请链接");
  EXPECT_FALSE(state->started());
  EXPECT_FALSE(state->notice().isEmpty());
}

}  // namespace
