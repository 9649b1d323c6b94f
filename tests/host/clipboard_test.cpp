// The X clipboard against a private Xvfb: text handed between two clients, ownership taken
// over, and an owner that never answers.
#include "host/x11/clipboard.h"

#include <gtest/gtest.h>

#include <chrono>

#include "xvfb_server.h"

namespace {

using host::x11::Clipboard;
using namespace std::chrono_literals;

class X11Clipboard : public ::testing::Test {
 protected:
  std::unique_ptr<Clipboard> open() {
    auto opened = Clipboard::open(server.display());
    EXPECT_TRUE(opened.ok());
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  hosttest::XvfbServer server;
};

TEST_F(X11Clipboard, TextPassesBetweenClientsAndOwnershipMoves) {
  ASSERT_FALSE(server.display().empty());
  auto a = open();
  auto b = open();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->read(), std::nullopt);  // nobody owns it yet

  const std::string text = "héllo 世界\nline two";
  ASSERT_TRUE(a->set(text));
  EXPECT_EQ(b->read(), text);
  EXPECT_EQ(a->read(), text);

  ASSERT_TRUE(b->set("from b"));
  EXPECT_EQ(a->read(), "from b");  // a lost the selection and asks b
  // a counts b's copies, never its own; b counted a's one.
  EXPECT_EQ(a->copies(), 1u);
  EXPECT_EQ(b->copies(), 1u);
  b.reset();  // b's window goes, and the selection with it
  EXPECT_EQ(a->read(), std::nullopt);

  EXPECT_FALSE(a->set(std::string(Clipboard::kMaxText + 1, 'x')));
  EXPECT_TRUE(a->set(std::string(Clipboard::kMaxText, 'x')));
  auto c = open();
  ASSERT_TRUE(c);
  EXPECT_EQ(c->read(), std::string(Clipboard::kMaxText, 'x'));
}

TEST_F(X11Clipboard, AnOwnerThatNeverAnswersTimesOut) {
  ASSERT_FALSE(server.display().empty());
  auto silent = host::x11::Display::open(server.display());
  ASSERT_TRUE(silent.ok());
  xcb_connection_t* c = silent.value()->connection();
  const xcb_window_t window = xcb_generate_id(c);
  xcb_create_window(c, 0, window, silent.value()->root(), 0, 0, 1, 1, 0,
                    XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
  xcb_set_selection_owner(c, window, silent.value()->atom("CLIPBOARD"), XCB_CURRENT_TIME);
  silent.value()->sync();

  auto board = open();
  ASSERT_TRUE(board);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(board->read(200ms), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
}

}  // namespace
