// Keys in the input queue: key names, text, physical keys in Mac-keys mode, shortcuts,
// input-method switching; and the Linux scan-code to HID usage table behind them.
#include <gtest/gtest.h>

#include <QKeyEvent>

#include <string>

#include "app/net/manual_clock.h"
#include "app/viewer/remote_input.h"
#include "app/viewer/remote_key.h"

namespace viewer {
namespace {

// Checks how key events turn into queue entries, and how Linux scan codes and Qt key events turn
// into the fields those events carry. Most tests build a RemoteKeyEvent by hand, pass it to an
// armed RemoteInput and compare both the returned result and the drained JSON. The result and the
// entries are separate facts: a key can be handled and still queue nothing. The last two tests
// cover the step before that, from a scan code to a HID usage and from a QKeyEvent to a
// RemoteKeyEvent.
enum class Mode { mac, plain, window };

// The constants below fill these by position, so the order shift, control, alt, meta must stay.
struct Mods {
  bool shift = false, control = false, alt = false, meta = false;
};

RemoteKeyEvent keyEvent(int key, const char* text, std::uint32_t usageId, Mods m = {},
                        RemoteKeyEvent::Type type = RemoteKeyEvent::Type::press) {
  RemoteKeyEvent e;
  e.type = type;
  e.key = key;
  e.text = QString::fromUtf8(text);
  // A usage holds the HID page in its upper 16 bits and the key's id in the lower ones: id 0x04 on
  // the keyboard page, 7, gives 0x70004. Id 0 leaves the whole value 0, which stands for an
  // unknown physical key, rather than a page without a key.
  e.usage = usageId == 0 ? 0 : (kHidKeyboardPage << 16) | usageId;
  e.shift = m.shift;
  e.control = m.control;
  e.alt = m.alt;
  e.meta = m.meta;
  return e;
}

std::string drained(RemoteInput& input) {
  InputEntry all = InputEntry::array();
  // One drain with the default batch size; that is enough here, as no test that uses this expects
  // more than two entries.
  for (InputEntry& e : input.drain()) all.push_back(e);
  return all.dump();
}

constexpr Mods kShift{true, false, false, false};
constexpr Mods kCtrl{false, true, false, false};
constexpr Mods kCtrlShift{true, true, false, false};
constexpr Mods kAlt{false, false, true, false};
constexpr Mods kMeta{false, false, false, true};
constexpr auto kRepeat = RemoteKeyEvent::Type::repeat;
constexpr auto kRelease = RemoteKeyEvent::Type::release;

TEST(RemoteKeys, KeyEventsBecomeEntries) {
  struct Case {
    const char* name;
    Mode mode;
    RemoteKeyEvent event;
    // Handled with "[]" means the key was taken but nothing was sent, as for a repeated F4 in
    // Mac-keys mode or a repeated Ctrl+C. Every ignored case also expects "[]".
    KeyResult result;
    const char* entries;
  };
  const auto H = KeyResult::handled;
  const auto I = KeyResult::ignored;
  // In Mac-keys mode a letter is sent as its physical key with the shift state, while arrows and
  // Delete keep their names. The key with id 0x32 goes by its text, "#". In the other modes
  // letters are text. For shortcuts the label decides before the position: id 0x06 labelled V
  // gives "v" and labelled J is ignored, and the position gives "c" just when the label is
  // unknown. Text is refused if it holds a control character or line separator or exceeds 32
  // bytes; the long sample has 26 letters and 7 digits, 33 bytes.
  const Case cases[] = {
      {"mac letter", Mode::mac, keyEvent(Qt::Key_A, "a", 0x04), H,
       R"([{"kind":"physical","usage":4,"shift":false}])"},
      {"mac shifted letter", Mode::mac, keyEvent(Qt::Key_A, "A", 0x04, kShift), H,
       R"([{"kind":"physical","usage":4,"shift":true}])"},
      {"mac page up", Mode::mac, keyEvent(Qt::Key_PageUp, "", 0x4B), H,
       R"([{"kind":"physical","usage":75,"shift":false}])"},
      {"mac arrow stays a key", Mode::mac, keyEvent(Qt::Key_Left, "", 0x50), H,
       R"([{"kind":"key","key":"left"}])"},
      {"mac delete stays a key", Mode::mac, keyEvent(Qt::Key_Delete, "", 0x4C), H,
       R"([{"kind":"key","key":"delete"}])"},
      {"mac home ignored", Mode::mac, keyEvent(Qt::Key_Home, "", 0x4A), I, "[]"},
      {"mac non-US hash is text", Mode::mac, keyEvent(Qt::Key_NumberSign, "#", 0x32), H,
       R"([{"kind":"text","text":"#"}])"},
      {"mac F4 switches", Mode::mac, keyEvent(Qt::Key_F4, "", 0x3D), H,
       R"([{"kind":"switchIme"}])"},
      {"mac F4 repeat", Mode::mac, keyEvent(Qt::Key_F4, "", 0x3D, {}, kRepeat), H, "[]"},
      {"mac ctrl space switches", Mode::mac, keyEvent(Qt::Key_Space, " ", 0x2C, kCtrl), H,
       R"([{"kind":"switchIme"}])"},
      {"mac shift F4 ignored", Mode::mac, keyEvent(Qt::Key_F4, "", 0x3D, kShift), I, "[]"},
      {"plain letter", Mode::plain, keyEvent(Qt::Key_A, "a", 0x04), H,
       R"([{"kind":"text","text":"a"}])"},
      {"plain letter repeat", Mode::plain, keyEvent(Qt::Key_A, "a", 0x04, {}, kRepeat), H,
       R"([{"kind":"text","text":"a"}])"},
      {"plain release", Mode::plain, keyEvent(Qt::Key_A, "a", 0x04, {}, kRelease), I, "[]"},
      {"plain alt", Mode::plain, keyEvent(Qt::Key_A, "a", 0x04, kAlt), I, "[]"},
      {"plain return", Mode::plain, keyEvent(Qt::Key_Return, "\r", 0x28), H,
       R"([{"kind":"key","key":"enter"}])"},
      {"keypad enter", Mode::plain, keyEvent(Qt::Key_Enter, "\r", 0x58), H,
       R"([{"kind":"key","key":"enter"}])"},
      {"shift tab", Mode::plain, keyEvent(Qt::Key_Backtab, "", 0x2B, kShift), H,
       R"([{"kind":"key","key":"tab"}])"},
      {"escape", Mode::plain, keyEvent(Qt::Key_Escape, "\x1b", 0x29), H,
       R"([{"kind":"key","key":"escape"}])"},
      {"backspace", Mode::plain, keyEvent(Qt::Key_Backspace, "\b", 0x2A), H,
       R"([{"kind":"key","key":"backspace"}])"},
      {"plain F4", Mode::plain, keyEvent(Qt::Key_F4, "", 0x3D), I, "[]"},
      {"plain page up", Mode::plain, keyEvent(Qt::Key_PageUp, "", 0x4B), I, "[]"},
      {"line separator", Mode::plain, keyEvent(Qt::Key_unknown, "\u2028", 0), I, "[]"},
      {"C1 control", Mode::plain, keyEvent(Qt::Key_unknown, "\u0085", 0), I, "[]"},
      {"33 bytes of text", Mode::plain,
       keyEvent(Qt::Key_unknown, "abcdefghijklmnopqrstuvwxyz0123456", 0), I, "[]"},
      {"ctrl c", Mode::plain, keyEvent(Qt::Key_C, "\x03", 0x06, kCtrl), H,
       R"([{"kind":"shortcut","key":"c"}])"},
      {"ctrl c repeat", Mode::plain, keyEvent(Qt::Key_C, "\x03", 0x06, kCtrl, kRepeat), H, "[]"},
      {"ctrl on C key without a label", Mode::plain, keyEvent(Qt::Key_unknown, "", 0x06, kCtrl), H,
       R"([{"kind":"shortcut","key":"c"}])"},
      {"ctrl on C key labelled v", Mode::plain, keyEvent(Qt::Key_V, "", 0x06, kCtrl), H,
       R"([{"kind":"shortcut","key":"v"}])"},
      {"ctrl on C key labelled j", Mode::plain, keyEvent(Qt::Key_J, "", 0x06, kCtrl), I, "[]"},
      {"ctrl shift c", Mode::plain, keyEvent(Qt::Key_C, "", 0x06, kCtrlShift), I, "[]"},
      {"ctrl b", Mode::plain, keyEvent(Qt::Key_B, "", 0x05, kCtrl), I, "[]"},
      {"ctrl space", Mode::plain, keyEvent(Qt::Key_Space, " ", 0x2C, kCtrl), H,
       R"([{"kind":"shortcut","key":"space"}])"},
      {"ctrl tab", Mode::plain, keyEvent(Qt::Key_Tab, "\t", 0x2B, kCtrl), H,
       R"([{"kind":"shortcut","key":"tab"}])"},
      {"meta v", Mode::plain, keyEvent(Qt::Key_V, "", 0x19, kMeta), H,
       R"([{"kind":"shortcut","key":"v"}])"},
      {"window ctrl c", Mode::window, keyEvent(Qt::Key_C, "", 0x06, kCtrl), I, "[]"},
      {"window letter", Mode::window, keyEvent(Qt::Key_A, "a", 0x04), H,
       R"([{"kind":"text","text":"a"}])"},
      {"window F4", Mode::window, keyEvent(Qt::Key_F4, "", 0x3D), I, "[]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    timing::ManualClock clock;
    // Each case gets its own queue, so no text, mode or pending entry carries over from the case
    // before.
    RemoteInput input(clock, [] {});
    input.arm();
    // Window mode differs from plain in the first flag alone. That is enough to turn Ctrl+C from a
    // shortcut into an ignored key, while plain text still passes.
    input.setFrameFlags(c.mode != Mode::window, true, true);
    input.setMacKeys(c.mode == Mode::mac);
    // The key has to go in before the drain, and the result is checked first, so a failure shows
    // whether the decision or the entry was wrong.
    EXPECT_EQ(input.key(c.event), c.result);
    EXPECT_EQ(drained(input), c.entries);
  }
}

TEST(RemoteKeys, TextMergesUpTo32Bytes) {
  timing::ManualClock clock;
  RemoteInput input(clock, [] {});
  input.arm();
  input.setMacKeys(false);
  // Three events become one entry because nothing is drained between them and the last waiting
  // entry is text that still has room.
  for (const char* t : {"a", "b", "c"}) input.key(keyEvent(Qt::Key_unknown, t, 0));
  EXPECT_EQ(drained(input), R"([{"kind":"text","text":"abc"}])");

  const std::string thirty(30, 'x');
  input.key(keyEvent(Qt::Key_unknown, thirty.c_str(), 0));
  // The limit counts UTF-8 bytes, not characters: 30 plus 2 is 32 and still fits, so the "y" that
  // follows would be byte 33 and opens a new entry.
  input.key(keyEvent(Qt::Key_unknown, "é", 0));  // two bytes: exactly 32
  input.key(keyEvent(Qt::Key_unknown, "y", 0));
  EXPECT_EQ(drained(input),
            R"([{"kind":"text","text":")" + thirty + R"(é"},{"kind":"text","text":"y"}])");
}

// The result says who owns the key, not whether it was queued. With 32 scrolls waiting, Return
// finds no room and is dropped, yet it is still reported as handled and the count stays at 32.
TEST(RemoteKeys, KeyBeyondTheLimitIsHandledAndDropped) {
  timing::ManualClock clock;
  RemoteInput input(clock, [] {});
  input.arm();
  for (int i = 0; i < 32; ++i) input.scroll({0, 0}, 1);
  EXPECT_EQ(input.key(keyEvent(Qt::Key_Return, "\r", 0x28)), KeyResult::handled);
  EXPECT_EQ(input.waiting(), 32u);
}

TEST(RemoteKeys, KeysIgnoredWhilePointerPressedOrDisarmed) {
  timing::ManualClock clock;
  RemoteInput input(clock, [] {});
  // The queue has not been armed yet, so even an ordinary letter is refused.
  EXPECT_EQ(input.key(keyEvent(Qt::Key_A, "a", 0x04)), KeyResult::ignored);
  input.arm();
  input.setFrameFlags(true, true, false);
  // The press alone blocks keys. It has not moved, so nothing is queued for it, and pending()
  // stays false at the end.
  input.press(1, {0, 0});
  EXPECT_EQ(input.key(keyEvent(Qt::Key_A, "a", 0x04)), KeyResult::ignored);
  EXPECT_FALSE(input.pending());
}

TEST(RemoteKeys, ScanCodesToHidUsages) {
  struct Case {
    std::uint32_t scanCode;  // X11/evdev keycode
    std::uint32_t usage;
  };
  // An X11 keycode is the evdev code plus 8, so 38 is evdev 30, the A key. Codes below 8 have no
  // evdev counterpart and must give 0; an unsigned subtraction without a check would wrap 7 to a
  // huge index. 5000 lies past the known keys and gives 0 as well. The keypad keys have usages of
  // their own: keypad Enter is 0x70058, Return 0x70028.
  const Case cases[] = {
      {38, 0x70004},                   // A
      {54, 0x70006},                   // C
      {52, 0x7001D},                   // Z
      {10, 0x7001E},                   // 1
      {19, 0x70027},                   // 0
      {36, 0x70028},                   // Return
      {9, 0x70029},                    // Escape
      {65, 0x7002C},                   // Space
      {51, 0x70031},                   // backslash
      {59, 0x70036},                   // comma
      {112, 0x7004B},                  // Page Up
      {119, 0x7004C},                  // Delete
      {113, 0x70050},                  // Left
      {106, 0x70054},                  // keypad divide
      {104, 0x70058},                  // keypad Enter
      {87, 0x70059},                   // keypad 1
      {90, 0x70062},                   // keypad 0
      {91, 0x70063},                   // keypad decimal point
      {94, 0x70064},                   // non-US backslash
      {37, 0x700E0},                   // left Control
      {134, 0x700E7},                  // right Meta
      {0, 0},         {7, 0}, {8, 0},  // evdev 0: reserved
      {5000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scanCode);
    EXPECT_EQ(hidUsageFromScanCode(c.scanCode), c.usage);
  }
}

TEST(RemoteKeys, FromQtKeyEvent) {
  // The 54 is the native scan code, from which the usage 0x70006 is derived; the key and the text
  // come from the layout. Both are needed, since shortcuts look at the label first and the
  // position second.
  const QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier, 54, 0,
                        0, QStringLiteral("C"), false);
  const RemoteKeyEvent p = remoteKeyEvent(press);
  EXPECT_EQ(p.type, RemoteKeyEvent::Type::press);
  EXPECT_EQ(p.key, Qt::Key_C);
  EXPECT_EQ(p.text, QStringLiteral("C"));
  EXPECT_EQ(p.usage, 0x70006u);
  EXPECT_TRUE(p.control);
  EXPECT_TRUE(p.shift);
  EXPECT_FALSE(p.alt);
  EXPECT_FALSE(p.meta);

  // Qt reports a held key as another KeyPress with the auto-repeat argument, here the final true,
  // so the type can't be taken from the event type alone. This event also sets the two modifiers
  // that the first one leaves off, so all four are seen both set and, across the events, told
  // apart.
  const QKeyEvent repeat(QEvent::KeyPress, Qt::Key_A, Qt::AltModifier | Qt::MetaModifier, 38, 0, 0,
                         QStringLiteral("a"), true);
  const RemoteKeyEvent r = remoteKeyEvent(repeat);
  EXPECT_EQ(r.type, RemoteKeyEvent::Type::repeat);
  EXPECT_TRUE(r.alt);
  EXPECT_TRUE(r.meta);

  // A release maps to its own type, which the queue ignores in plain mode; were it taken for a
  // press, each letter would be typed twice.
  const QKeyEvent release(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, 38, 0, 0);
  EXPECT_EQ(remoteKeyEvent(release).type, RemoteKeyEvent::Type::release);
}

}  // namespace
}  // namespace viewer
