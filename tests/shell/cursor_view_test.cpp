#include "shell/cursor_view.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <array>
#include <cstdint>

namespace shell {
namespace {

class CursorViewTest : public testing::Test {
 protected:
  CursorViewTest() {
    for (std::size_t i = 0; i < buffer_.size(); ++i) buffer_[i] = static_cast<std::uint8_t>(i);
    cursor_.setView(&view_);
  }
  bool customShown() const {
    return view_.cursor().shape() == Qt::BitmapCursor && cursor_.custom() &&
           view_.cursor().pixmap().cacheKey() == cursor_.custom()->pixmap().cacheKey();
  }
  QWidget view_;
  std::array<std::uint8_t, kCursorBufferBytes> buffer_{};
  CursorView cursor_;
};

TEST_F(CursorViewTest, AppliesReusesClearsAndBuildsAnew) {
  cursor_.apply(buffer_.data(), 32, 32, 16, 8);
  ASSERT_TRUE(customShown());
  EXPECT_EQ(cursor_.custom()->pixmap().size(), QSize(32, 32));
  EXPECT_EQ(cursor_.custom()->hotSpot(), QPoint(16, 8));
  EXPECT_EQ(cursor_.builds(), 1);

  // The same pixels, size and hot spot again: no new cursor.
  cursor_.apply(buffer_.data(), 32, 32, 16, 8);
  EXPECT_EQ(cursor_.builds(), 1);
  EXPECT_TRUE(customShown());

  // Bytes past width × height × 4 are not part of the cursor.
  buffer_[32 * 32 * 4] ^= 0xff;
  cursor_.apply(buffer_.data(), 32, 32, 16, 8);
  EXPECT_EQ(cursor_.builds(), 1);

  // Bad requests leave it.
  cursor_.apply(buffer_.data(), 97, 10, 0, 0);
  cursor_.apply(buffer_.data(), 32, 32, 32, 0);
  EXPECT_TRUE(customShown());

  cursor_.apply(buffer_.data(), 0, 0, 5, 7);
  EXPECT_FALSE(cursor_.custom());
  EXPECT_NE(view_.cursor().shape(), Qt::BitmapCursor);

  // After a clear the same cursor is built anew.
  cursor_.apply(buffer_.data(), 32, 32, 16, 8);
  EXPECT_EQ(cursor_.builds(), 2);
  EXPECT_TRUE(customShown());

  // Other pixels make another.
  buffer_[0] ^= 0xff;
  cursor_.apply(buffer_.data(), 32, 32, 16, 8);
  EXPECT_EQ(cursor_.builds(), 3);
}

TEST_F(CursorViewTest, ReadsTheWholeBufferForTheLargestCursor) {
  cursor_.apply(buffer_.data(), 96, 96, 95, 95);
  ASSERT_TRUE(cursor_.custom());
  const QImage image = cursor_.custom()->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  // The last pixel is the buffer's last four bytes, read as blue, green, red, alpha.
  const QRgb last = image.pixel(95, 95);
  const std::size_t end = kCursorBufferBytes;
  EXPECT_EQ(qBlue(last), buffer_[end - 4]);
  EXPECT_EQ(qAlpha(last), buffer_[end - 1]);
}

TEST_F(CursorViewTest, RebuildKeepsACursorThatIsNotShownOff) {
  cursor_.apply(buffer_.data(), 8, 8, 1, 1);
  cursor_.rebuild();  // same ratio: nothing new
  EXPECT_EQ(cursor_.builds(), 1);
  view_.unsetCursor();
  cursor_.clear();
  cursor_.rebuild();  // no custom cursor: nothing
  EXPECT_EQ(cursor_.builds(), 1);
  EXPECT_NE(view_.cursor().shape(), Qt::BitmapCursor);
}

TEST_F(CursorViewTest, AViewThatGoesTakesTheCursorWithIt) {
  auto* other = new QWidget;
  cursor_.setView(other);
  cursor_.apply(buffer_.data(), 4, 4, 0, 0);
  delete other;
  cursor_.setView(nullptr);  // as the program does when the view is destroyed
  EXPECT_FALSE(cursor_.custom());
  cursor_.apply(buffer_.data(), 4, 4, 1, 1);  // no view: nothing
  EXPECT_EQ(cursor_.builds(), 1);
}

}  // namespace
}  // namespace shell
