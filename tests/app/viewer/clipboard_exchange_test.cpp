// The clipboard text rule at its boundaries, and the exchange's round trips with a fake
// local clipboard on the virtual clock.
#include "app/viewer/clipboard_exchange.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

#include "app/net/manual_clock.h"
#include "app/viewer/clip_text.h"

namespace viewer {
namespace {

TEST(ValidClipText, Boundaries) {
  struct Case {
    const char* name;
    QString text;
    bool valid;
  };
  const QString threeByte(1, QChar(0x4E2D));               // one UTF-16 unit, three UTF-8 bytes
  const QString pair = QString::fromUtf16(u"\U0001F600");  // two units, four bytes
  const Case cases[] = {
      {"empty", QString(), false},
      {"one", QStringLiteral("a"), true},
      {"2048 ASCII", QString(2048, u'a'), true},
      {"2049 ASCII", QString(2049, u'a'), false},
      {"682 three-byte + 2 ASCII = 2048 bytes", threeByte.repeated(682) + QStringLiteral("ab"),
       true},
      {"683 three-byte = 2049 bytes", threeByte.repeated(683), false},
      {"700 three-byte = 2100 bytes", threeByte.repeated(700), false},
      {"512 pairs = 1024 units, 2048 bytes", pair.repeated(512), true},
      {"513 pairs = 2052 bytes", pair.repeated(513), false},
      {"NUL", QStringLiteral("a") + QChar(u'\0') + QStringLiteral("b"), false},
      {"lone NUL", QString(1, QChar(u'\0')), false},
      {"plain link", QStringLiteral("see orvix://127.0.0.1:5000#ab"), false},
      {"capital tls link", QStringLiteral("ORVIX+TLS://10.0.0.2:443#x.y"), false},
      {"relay link", QStringLiteral("Orvix+Relay://123456789#p.t"), false},
      {"ai link", QStringLiteral("orvix+ai://1.2.3.4:1#p.t"), false},
      {"file link", QStringLiteral("orvix+file://x"), false},
      {"browser fragment", QStringLiteral("https://example.test/#WEB=abc"), false},
      {"other scheme suffix", QStringLiteral("orvix+ftp://x"), true},
      {"scheme name alone", QStringLiteral("orvix and tls"), true},
      {"newline and tab", QStringLiteral("a\tb\r\nc"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(validClipText(c.text), c.valid);
  }
}

TEST(ClipCapabilities, EveryConditionCounts) {
  const ClipFacts all{true, true, true, true, true, true, true, true};
  EXPECT_TRUE(canClip(all));
  EXPECT_TRUE(canReceive(all));
  bool ClipFacts::*const clipNeeds[] = {&ClipFacts::shown,     &ClipFacts::live,
                                        &ClipFacts::controlOn, &ClipFacts::inputDesktop,
                                        &ClipFacts::control,   &ClipFacts::clipboard};
  for (bool ClipFacts::*field : clipNeeds) {
    ClipFacts f = all;
    f.*field = false;
    EXPECT_FALSE(canClip(f));
  }
  bool ClipFacts::*const receiveNeeds[] = {&ClipFacts::live, &ClipFacts::copyOut,
                                           &ClipFacts::desktop, &ClipFacts::control};
  for (bool ClipFacts::*field : receiveNeeds) {
    ClipFacts f = all;
    f.*field = false;
    EXPECT_FALSE(canReceive(f));
  }
  // Copy-follow needs neither control on nor the clipboard flag.
  ClipFacts viewing = all;
  viewing.controlOn = false;
  viewing.clipboard = false;
  EXPECT_TRUE(canReceive(viewing));
  EXPECT_FALSE(canClip(viewing));
}

class FakeClipboard final : public SystemClipboard {
 public:
  std::optional<QString> readText() override {
    return readable ? std::optional(text) : std::nullopt;
  }
  bool writeText(const QString& value) override {
    if (!writable) return false;
    text = value;
    ++writes;
    return true;
  }
  QString text;
  bool readable = true;
  bool writable = true;
  int writes = 0;
};

class Exchange : public testing::Test {
 protected:
  ClipboardHooks hooks() {
    return {[this] { return shown; }, [this] { return canClip; },
            [this](const QString& text) { notices.push_back(text); }, [this] { ++wakes; },
            [this] { ++changes; }};
  }
  // Picks a menu item from a control built now, as the footer would.
  void choose(bool write) { exchange.request(write, exchange.control().generation); }

  timing::ManualClock clock;
  FakeClipboard local;
  bool shown = true;
  bool canClip = true;
  std::vector<QString> notices;
  int wakes = 0;
  int changes = 0;
  ClipboardExchange exchange{clock, local, hooks()};
};

TEST_F(Exchange, WriteSendsLocalTextAlone) {
  local.text = QString(2048, u'a');
  choose(true);
  EXPECT_TRUE(exchange.busy());
  EXPECT_FALSE(exchange.control().enabled);
  EXPECT_TRUE(exchange.control().hourglass);
  EXPECT_EQ(wakes, 1);
  ASSERT_TRUE(exchange.requestPending());
  choose(true);  // busy: ignored
  EXPECT_EQ(wakes, 1);

  const std::optional<InputEntry> entry = exchange.takeRequest();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->dump(), R"({"kind":"clipWrite","text":")" + std::string(2048, 'a') + "\"}");
  EXPECT_FALSE(exchange.takeRequest().has_value());
  EXPECT_TRUE(exchange.busy());  // until answered

  exchange.result(*entry, true, std::nullopt);
  EXPECT_FALSE(exchange.busy());
  EXPECT_TRUE(exchange.control().enabled);
  EXPECT_EQ(notices, std::vector<QString>{ClipboardExchange::sentMessage()});

  choose(true);
  exchange.result(*exchange.takeRequest(), false, std::nullopt);
  EXPECT_EQ(notices.back(), ClipboardExchange::failedMessage());
}

TEST_F(Exchange, WriteRefusals) {
  struct Case {
    const char* name;
    QString text;
    bool readable;
    QString message;
  };
  const Case cases[] = {
      {"2049 characters", QString(2049, u'a'), true, ClipboardExchange::invalidTextMessage()},
      {"2100 bytes", QString(700, QChar(0x4E2D)), true, ClipboardExchange::invalidTextMessage()},
      {"empty or not text", QString(), true, ClipboardExchange::invalidTextMessage()},
      {"invitation", QStringLiteral("ORVIX+TLS://1.2.3.4:5#p.t"), true,
       ClipboardExchange::invalidTextMessage()},
      // 2048 bytes that JSON escapes grow past the request's room.
      {"escaped", QString(1024, u'"') + QString(1024, QChar(1)), true,
       ClipboardExchange::tooLongMessage()},
      {"unreadable", QString(), false, ClipboardExchange::unreadableMessage()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    local.text = c.text;
    local.readable = c.readable;
    notices.clear();
    const int generation = exchange.generation();
    choose(true);
    EXPECT_EQ(notices, std::vector<QString>{c.message});
    EXPECT_FALSE(exchange.busy());
    EXPECT_FALSE(exchange.requestPending());
    EXPECT_GT(exchange.generation(), generation);
  }
  EXPECT_EQ(wakes, 0);
  // Just inside the bound: 1800 quotes encode to 3600 bytes plus the keys.
  local.readable = true;
  local.text = QString(1800, u'"');
  choose(true);
  EXPECT_TRUE(exchange.requestPending());
}

TEST_F(Exchange, ReadHoldsTextTwentySecondsThenCopies) {
  choose(false);
  const std::optional<InputEntry> entry = exchange.takeRequest();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ(entry->dump(), R"({"kind":"clipRead"})");

  exchange.result(*entry, true, QStringLiteral("remote words"));
  EXPECT_EQ(notices.back(), ClipboardExchange::receivedMessage());
  ASSERT_TRUE(exchange.receivedText().has_value());
  EXPECT_TRUE(exchange.control().copyButton);
  EXPECT_EQ(exchange.control().tooltip, u"复制到本机剪贴板");

  clock.advance(19'999);
  EXPECT_TRUE(exchange.receivedText().has_value());
  exchange.copyReceived();
  EXPECT_EQ(local.text, u"remote words");
  EXPECT_EQ(notices.back(), ClipboardExchange::copiedMessage());
  EXPECT_FALSE(exchange.receivedText().has_value());
  EXPECT_FALSE(exchange.control().copyButton);
  EXPECT_EQ(exchange.control().tooltip, u"传输剪贴板文本");

  // Not copied in time: forgotten, the menu returns.
  choose(false);
  exchange.result(*exchange.takeRequest(), true, QStringLiteral("later"));
  const int changesBefore = changes;
  clock.advance(20'000);
  EXPECT_FALSE(exchange.receivedText().has_value());
  EXPECT_GT(changes, changesBefore);
  EXPECT_TRUE(exchange.control().enabled);

  // A failed copy says so.
  choose(false);
  exchange.result(*exchange.takeRequest(), true, QStringLiteral("again"));
  local.writable = false;
  exchange.copyReceived();
  EXPECT_EQ(notices.back(), ClipboardExchange::unwritableMessage());
}

TEST_F(Exchange, ReadWithoutUsableText) {
  const std::optional<QString> answers[] = {std::nullopt, QString(), QStringLiteral("x #web=abc"),
                                            QString(2049, u'a')};
  for (const std::optional<QString>& answer : answers) {
    choose(false);
    exchange.result(*exchange.takeRequest(), true, answer);
    EXPECT_EQ(notices.back(), ClipboardExchange::nothingMessage());
    EXPECT_FALSE(exchange.receivedText().has_value());
    EXPECT_FALSE(exchange.busy());
  }
}

TEST_F(Exchange, WorkOfAnOldGenerationIsDropped) {
  // A control built before control ended does nothing.
  const int stale = exchange.control().generation;
  exchange.forget();
  exchange.request(false, stale);
  EXPECT_FALSE(exchange.busy());
  EXPECT_FALSE(exchange.requestPending());

  // Control off while a fetch waits: no message, the menu is enabled again.
  choose(false);
  exchange.forget();
  EXPECT_FALSE(exchange.requestPending());
  EXPECT_FALSE(exchange.busy());
  EXPECT_TRUE(exchange.control().enabled);
  EXPECT_TRUE(notices.empty());

  // Nothing leaves while the clipboard may not be used; the entry waits.
  choose(false);
  canClip = false;
  EXPECT_FALSE(exchange.takeRequest().has_value());
  canClip = true;
  EXPECT_TRUE(exchange.takeRequest().has_value());

  // Not offered at all: the menu does nothing.
  exchange.forget();
  canClip = false;
  choose(false);
  EXPECT_FALSE(exchange.busy());
  EXPECT_EQ(wakes, 2);

  // Held text expires silently once the screen is gone.
  canClip = true;
  choose(false);
  exchange.result(*exchange.takeRequest(), true, QStringLiteral("t"));
  shown = false;
  const std::size_t count = notices.size();
  clock.advance(20'000);
  EXPECT_TRUE(exchange.receivedText().has_value());
  EXPECT_EQ(notices.size(), count);
}

TEST_F(Exchange, CopyFollow) {
  EXPECT_TRUE(exchange.receiveCopies());
  EXPECT_TRUE(exchange.followCopies(true));
  EXPECT_FALSE(exchange.followCopies(false));

  exchange.acceptCopy(QStringLiteral("copied there"));
  EXPECT_EQ(local.text, u"copied there");
  EXPECT_TRUE(notices.empty());
  // Links and oversize text are dropped silently.
  exchange.acceptCopy(QStringLiteral("orvix+relay://123456789#p.t"));
  exchange.acceptCopy(QString(2049, u'b'));
  EXPECT_EQ(local.text, u"copied there");
  EXPECT_TRUE(notices.empty());

  local.writable = false;
  exchange.acceptCopy(QStringLiteral("next"));
  EXPECT_EQ(notices, std::vector<QString>{ClipboardExchange::followWriteFailedMessage()});

  exchange.toggleReceiveCopies();
  EXPECT_FALSE(exchange.followCopies(true));
  local.writable = true;
  exchange.acceptCopy(QStringLiteral("ignored"));
  EXPECT_EQ(local.writes, 1);
}

TEST(QtClipboard, RoundTripThroughTheSystemClipboard) {
  QtClipboard clipboard;
  ASSERT_TRUE(clipboard.writeText(QStringLiteral("中文 text")));
  EXPECT_EQ(clipboard.readText(), QStringLiteral("中文 text"));

  timing::ManualClock clock;
  std::vector<QString> notices;
  ClipboardExchange exchange(
      clock, clipboard,
      {nullptr, [] { return true; }, [&](const QString& text) { notices.push_back(text); }, nullptr,
       nullptr});
  exchange.request(true, exchange.generation());
  const std::optional<InputEntry> entry = exchange.takeRequest();
  ASSERT_TRUE(entry.has_value());
  EXPECT_EQ((*entry)["text"], "中文 text");
  exchange.result(*entry, true, std::nullopt);

  exchange.request(false, exchange.generation());
  exchange.result(*exchange.takeRequest(), true, QStringLiteral("从远端"));
  exchange.copyReceived();
  EXPECT_EQ(clipboard.readText(), QStringLiteral("从远端"));
  EXPECT_EQ(notices.back(), ClipboardExchange::copiedMessage());
}

}  // namespace
}  // namespace viewer
