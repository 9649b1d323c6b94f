// Placement, filters, pan limits and pointer mapping of the viewer's image area at device
// pixel ratios 1, 1.25 and 2, including views that are not laid out yet.
#include "app/viewer/view_geometry.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QPainter>

#include <cmath>
#include <limits>

namespace viewer {
namespace {

// Checks the arithmetic that places a picture in a view, limits its pan and maps points and
// damaged areas between the two, then paints real pixels to confirm it. View sizes, pointer
// positions and target rectangles are in logical pixels; pans and deviceTarget are in device
// pixels, which are logical pixels times the ratio. Most tests walk a table of ViewInputs, written
// as image, view, zoom, pan and ratio. The tests share no changing state, so their order does not
// matter. The painter test takes its expected positions from place, so a wrong placement shows up
// first in the table tests.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Infinity passes a check for greater than zero, while NaN fails every ordered comparison, so the
// code under test has to reject the two in different ways.
constexpr double kInf = std::numeric_limits<double>::infinity();

struct PlaceCase {
  const char* name;
  ViewInputs in;
  // In logical pixels, so rows with a ratio of 1.25 write a whole device pixel divided by 1.25.
  QRectF target;
  ImageFilter filter;
};

TEST(ViewGeometry, DestinationRectangleAndFilter) {
  // The filter follows the scale in device pixels: 960 / 1920 is exactly half and still bilinear,
  // 959 / 1920 is below half and prescaled, and 1:1 needs none. Doubling through kZoomTwo uses
  // none, while a fit that happens to double is bilinear. place adds the pan without limiting it:
  // in "1.25 pan" the picture fits, yet its left edge moves from 125 to 135.3, rounded to 135.
  // Keeping a pan within limits is the work of clampPan.
  const PlaceCase cases[] = {
      {"half size",
       {{1920, 1080}, {960, 540}, kZoomFit, {}, 1},
       {0, 0, 960, 540},
       ImageFilter::bilinear},
      {"just below half",
       {{1920, 1080}, {959, 540}, kZoomFit, {}, 1},
       {0, 0, 959, 1080 * 959.0 / 1920},
       ImageFilter::prescaled},
      {"own size",
       {{1920, 1080}, {1920, 1080}, kZoomFit, {}, 1},
       {0, 0, 1920, 1080},
       ImageFilter::none},
      {"fit enlarges",
       {{800, 600}, {1600, 1200}, kZoomFit, {}, 1},
       {0, 0, 1600, 1200},
       ImageFilter::bilinear},
      {"letterbox",
       {{1000, 500}, {1000, 600}, kZoomFit, {}, 1},
       {0, 50, 1000, 500},
       ImageFilter::none},
      {"1.25 half",
       {{1920, 1080}, {768, 432}, kZoomFit, {}, 1.25},
       {0, 0, 768, 432},
       ImageFilter::bilinear},
      // top edge (750 - 703.125) / 2 = 23.4375 device pixels, rounded to 23
      {"1.25 fit",
       {{1920, 1080}, {1000, 600}, kZoomFit, {}, 1.25},
       {0, 23 / 1.25, 1000, 703.125 / 1.25},
       ImageFilter::bilinear},
      // top edge 62.5 device pixels, rounded to 63
      {"1.25 one",
       {{1000, 500}, {1000, 500}, kZoomOne, {}, 1.25},
       {100, 63 / 1.25, 800, 400},
       ImageFilter::none},
      {"1.25 pan",
       {{1000, 500}, {1000, 500}, kZoomOne, {10.3, -3.6}, 1.25},
       {135 / 1.25, 59 / 1.25, 800, 400},
       ImageFilter::none},
      {"2 fit at device size",
       {{1920, 1080}, {960, 540}, kZoomFit, {}, 2},
       {0, 0, 960, 540},
       ImageFilter::none},
      {"2 two", {{100, 50}, {300, 200}, kZoomTwo, {}, 2}, {100, 75, 100, 50}, ImageFilter::none},
      {"2 one overflows",
       {{1920, 1080}, {480, 270}, kZoomOne, {}, 2},
       {-240, -135, 960, 540},
       ImageFilter::none},
      {"1 two panned",
       {{1000, 500}, {1000, 500}, kZoomTwo, {100.4, -30.6}, 1},
       {-400, -281, 2000, 1000},
       ImageFilter::none},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<Placement> at = place(c.in);
    // Stops the test at an empty result, which the lines below would otherwise dereference.
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->target.left(), c.target.left(), 1e-9);
    EXPECT_NEAR(at->target.top(), c.target.top(), 1e-9);
    EXPECT_NEAR(at->target.width(), c.target.width(), 1e-9);
    EXPECT_NEAR(at->target.height(), c.target.height(), 1e-9);
    EXPECT_EQ(at->filter, c.filter);
    // The top-left corner falls on a whole device pixel.
    const double left = at->target.left() * c.in.ratio;
    const double top = at->target.top() * c.in.ratio;
    // The tolerance is for dividing by the ratio and multiplying back, which need not be exact. A
    // corner between device pixels would force a 1:1 picture to be resampled and blur it.
    EXPECT_NEAR(left, std::round(left), 1e-9);
    EXPECT_NEAR(top, std::round(top), 1e-9);
    EXPECT_EQ(at->deviceTarget.left(), std::round(left));
  }
  // The exact height is 1080 × 959 / 1920 = 539.4375, but an image needs whole pixels, so it is
  // rounded to 539.
  EXPECT_EQ(place({{1920, 1080}, {959, 540}, kZoomFit, {}, 1})->prescaledSize, QSize(959, 539));
}

TEST(ViewGeometry, ViewNotLaidOutPlacesNothingAndMapsNothing) {
  // The bad value is in turn the view size (zero, negative, not a number, infinite), the ratio and
  // the image size. One bad side is enough, as with a view of 0 by 540.
  const ViewInputs cases[] = {
      {{1920, 1080}, {0, 0}, kZoomFit, {}, 1},      {{1920, 1080}, {0, 540}, kZoomFit, {}, 1},
      {{1920, 1080}, {-1, -1}, kZoomOne, {}, 1},    {{1920, 1080}, {0, 0}, kZoomTwo, {}, 2},
      {{1920, 1080}, {kNaN, 540}, kZoomFit, {}, 1}, {{1920, 1080}, {kInf, 540}, kZoomFit, {}, 1},
      {{1920, 1080}, {960, 540}, kZoomFit, {}, 0},  {{1920, 1080}, {960, 540}, kZoomFit, {}, kNaN},
      {{0, 0}, {960, 540}, kZoomFit, {}, 1},        {{}, {960, 540}, kZoomOne, {}, 1.25},
  };
  for (const ViewInputs& in : cases) {
    SCOPED_TRACE(testing::Message() << in.view.width() << "x" << in.view.height() << " r "
                                    << in.ratio << " image " << in.image.width());
    EXPECT_FALSE(place(in).has_value());
    EXPECT_FALSE(mapPoint(in, true, {0, 0}).has_value());
    // Clamping does not help here: without a placed picture there is no edge to move the point to.
    EXPECT_FALSE(mapPoint(in, true, {10, 10}, true).has_value());
    EXPECT_TRUE(viewRectOf(in, QRect(0, 0, 10, 10)).isEmpty());
    // clampPan returns a plain point and cannot report failure, so it has to give finite numbers
    // even for these inputs. Which numbers is left open.
    const QPointF pan = clampPan(in.image, in.view, in.zoom, {50, 50}, in.ratio);
    EXPECT_TRUE(std::isfinite(pan.x()) && std::isfinite(pan.y()));
  }
  // A pan that is not a number does not poison the placement.
  const auto at = place({{100, 100}, {100, 100}, kZoomOne, {kNaN, kInf}, 1});
  ASSERT_TRUE(at.has_value());
  // Both bad components count as zero, so the picture fills the view exactly as if it had not been
  // panned.
  EXPECT_EQ(at->target, QRectF(0, 0, 100, 100));
}

TEST(ViewGeometry, PanLimitsAndZoomSteps) {
  struct Case {
    QSizeF view;
    int zoom;
    double ratio;
    QPointF pan;
    QPointF clamped;
  };
  // The limit on each axis is half of what sticks out in device pixels, and zero if nothing does.
  // At zoom two the picture is 2000 × 1000, so in a 1000 × 500 view the limits are (2000 - 1000) /
  // 2 = 500 and (1000 - 500) / 2 = 250. The axes are separate: a view 800 across and 1000 high
  // leaves 100 sideways and 0 upwards. One component that is not a number resets both, which is
  // why the valid 10 in the last row is lost.
  const Case cases[] = {
      {{1000, 500}, kZoomTwo, 1, {800, -300}, {500, -250}},
      {{1000, 500}, kZoomTwo, 1, {-120, 40}, {-120, 40}},
      {{1000, 500}, kZoomFit, 1, {800, -300}, {0, 0}},         // a fitted picture never pans
      {{1000, 500}, kZoomOne, 1, {800, -300}, {0, 0}},         // fits exactly
      {{800, 400}, kZoomTwo, 1.25, {800, -300}, {500, -250}},  // 1000 × 500 device pixels
      {{1000, 500}, kZoomTwo, 2, {800, -300}, {0, 0}},
      {{400, 500}, kZoomOne, 2, {800, -300}, {100, 0}},  // 800 device pixels across
      {{1000, 500}, kZoomTwo, 1, {kNaN, 10}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.view.width() << " zoom " << c.zoom << " r " << c.ratio);
    EXPECT_EQ(clampPan({1000, 500}, c.view, c.zoom, c.pan, c.ratio), c.clamped);
  }

  // The pan grows and shrinks with the zoom, which keeps the same image point in the middle of the
  // view: 500 at two becomes 250 at one. Going to or from fit gives zero, since a fitted picture
  // has no pan.
  EXPECT_EQ(zoomPan(kZoomTwo, kZoomOne, {500, -250}), QPointF(250, -125));
  EXPECT_EQ(zoomPan(kZoomOne, kZoomTwo, {250, -125}), QPointF(500, -250));
  EXPECT_EQ(zoomPan(kZoomTwo, kZoomFit, {500, -250}), QPointF(0, 0));
  EXPECT_EQ(zoomPan(kZoomFit, kZoomOne, {500, -250}), QPointF(0, 0));

  // A drag moves by its logical delta in device pixels and stays within the limits.
  EXPECT_EQ(dragPan({1000, 500}, {800, 400}, kZoomTwo, {0, 0}, {100, -20}, 1.25),
            QPointF(125, -25));
  // The starting pan of 900 is first brought to the limit of 500, then moved by -10 × 1.25 =
  // -12.5. Limiting only the sum, 887.5, would give 500 again, and the drag would seem to do
  // nothing.
  EXPECT_EQ(dragPan({1000, 500}, {800, 400}, kZoomTwo, {900, 0}, {-10, 0}, 1.25),
            QPointF(487.5, 0));

  EXPECT_FALSE(imageLargerThanView({1000, 500}, {100, 100}, kZoomFit, 1));
  EXPECT_FALSE(imageLargerThanView({1000, 500}, {1000, 500}, kZoomOne, 1));
  EXPECT_TRUE(imageLargerThanView({1000, 500}, {1000, 500}, kZoomTwo, 1));
  // A ratio of 0.8 leaves only 800 × 400 device pixels in this view, so the picture sticks out. An
  // exact fit, as in the next line, does not count as larger.
  EXPECT_TRUE(imageLargerThanView({1000, 500}, {1000, 500}, kZoomOne, 0.8));
  EXPECT_FALSE(imageLargerThanView({1000, 500}, {500, 250}, kZoomOne, 2));
}

TEST(ViewGeometry, MapPointAtEdgesAndOutside) {
  // The position is in logical view pixels and the expected point in image pixels; an empty
  // expectation means that the point must not map.
  struct Case {
    const char* name;
    ViewInputs in;
    QPointF position;
    bool clamp;
    std::optional<QPointF> expected;
  };
  const ViewInputs half{{1920, 1080}, {960, 540}, kZoomFit, {}, 1};
  const ViewInputs letterbox{{1000, 500}, {1000, 600}, kZoomFit, {}, 1};  // picture y 50…550
  // On the half-size picture coordinates double, so 480 maps to 960. The far edge counts as inside
  // but would map to 1920, one past the last pixel, so it is held at 1919.999, which still rounds
  // down to 1919. In "2 two" the picture starts at device pixel (200, 150) and the point is at
  // (300, 200), so (100, 50) / 2 gives (50, 25). Fractions are kept, as 960.5 shows. Clamping
  // moves a point to the nearest edge, but cannot repair one that is not a number.
  const Case cases[] = {
      {"centre", half, {480, 270}, false, QPointF(960, 540)},
      {"top left", half, {0, 0}, false, QPointF(0, 0)},
      {"bottom right edge", half, {960, 540}, false, QPointF(1919.999, 1079.999)},
      {"left of the view", half, {-0.5, 100}, false, std::nullopt},
      {"left, clamped", half, {-40, 100}, true, QPointF(0, 200)},
      {"far outside, clamped", half, {5000, -5000}, true, QPointF(1919.999, 0)},
      {"beside a fitted picture", letterbox, {500, 20}, false, std::nullopt},
      {"beside, clamped", letterbox, {500, 20}, true, QPointF(500, 0)},
      {"letterbox inside", letterbox, {250, 300}, false, QPointF(250, 250)},
      {"1.25 centre",
       {{1920, 1080}, {768, 432}, kZoomFit, {}, 1.25},
       {384, 216},
       false,
       QPointF(960, 540)},
      {"1.25 one",
       {{1000, 500}, {1000, 500}, kZoomOne, {}, 1.25},
       {100, 63 / 1.25},
       false,
       QPointF(0, 0)},
      {"2 fit",
       {{1920, 1080}, {960, 540}, kZoomFit, {}, 2},
       {480.25, 270},
       false,
       QPointF(960.5, 540)},
      {"2 two", {{100, 50}, {300, 200}, kZoomTwo, {}, 2}, {150, 100}, false, QPointF(50, 25)},
      {"not a number", half, {kNaN, 10}, true, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<QPointF> got = mapPoint(c.in, true, c.position, c.clamp);
    // Compares presence first, so that the values are read only when both sides have one.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->x(), c.expected->x(), 1e-9);
    EXPECT_NEAR(got->y(), c.expected->y(), 1e-9);
  }
  // Control off: nothing maps, not even with clamp.
  EXPECT_FALSE(mapPoint(half, false, {480, 270}, true).has_value());
}

// The rectangle must cover each device pixel the change touches, or old pixels would stay on
// screen. At half size the image columns 11 to 15 become 5.5 to 7.5, grown to 5 to 8, hence a
// width of 3. In the last case the change runs from -480 to 520 in device pixels; cut at the
// view's left edge, 520 remain, which are 260 logical pixels.
TEST(ViewGeometry, DamagedAreaInViewPixels) {
  // 1:1 at ratio 1, picture centred in a larger view: offset by the centring.
  EXPECT_EQ(viewRectOf({{100, 100}, {200, 200}, kZoomOne, {}, 1}, QRect(10, 20, 5, 5)),
            QRectF(60, 70, 5, 5));
  // Half size: grown out to whole device pixels.
  EXPECT_EQ(viewRectOf({{1920, 1080}, {960, 540}, kZoomFit, {}, 1}, QRect(11, 11, 4, 4)),
            QRectF(5, 5, 3, 3));
  // Ratio 2 at 1:1: device pixels are half a logical pixel; cut to the view.
  EXPECT_EQ(viewRectOf({{1920, 1080}, {480, 270}, kZoomOne, {}, 2}, QRect(0, 270, 1000, 10)),
            QRectF(0, 0, 260, 5));
}

// Red on the left, blue on the right, so a shifted, mirrored or wrongly scaled picture shows in a
// few samples. The width should be even: with an odd one the last column would stay red.
QImage halves(QSize size) {
  QImage image(size, QImage::Format_RGBA8888);
  image.fill(Qt::red);
  QPainter p(&image);
  p.fillRect(QRect(size.width() / 2, 0, size.width() / 2, size.height()), Qt::blue);
  return image;
}

TEST(PicturePainter, PaintsEachFilterInDevicePixels) {
  const QImage picture = halves({400, 200});
  struct Case {
    const char* name;
    QSize view;
    int zoom;
    double ratio;
  };
  const Case cases[] = {
      {"prescaled", {100, 60}, kZoomFit, 1},  // scale 0.25, picture y 5…55
      {"bilinear", {300, 160}, kZoomFit, 1},  // scale 0.75
      {"one at 1.25", {400, 200}, kZoomOne, 1.25},
      {"one at 2", {200, 100}, kZoomOne, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is allocated in device pixels: 400 × 200 at 1.25 makes 500 × 250.
    const QSize device(static_cast<int>(std::lround(c.view.width() * c.ratio)),
                       static_cast<int>(std::lround(c.view.height() * c.ratio)));
    QImage target(device, QImage::Format_ARGB32_Premultiplied);
    // From here a painter on this image works in logical pixels, while pixel() below still reads
    // device pixels.
    target.setDevicePixelRatio(c.ratio);
    target.fill(Qt::black);
    const ViewInputs in{picture.size(), QSizeF(c.view), c.zoom, {}, c.ratio};
    // A new painter for each case, so that no case depends on what an earlier one painted.
    PicturePainter painter;
    {
      // The block ends the QPainter before the target's pixels are read.
      QPainter p(&target);
      painter.paint(p, picture, in);
    }
    const QRectF d = place(in)->deviceTarget;
    // Cut to the target so that the samples stay within the image. They are taken two pixels in
    // from the sides, clear of edge pixels that a filter may blend.
    const QRect inside = d.toAlignedRect().intersected(target.rect());
    // Left and right of the picture's middle, and outside it where there is room.
    EXPECT_EQ(QColor(target.pixel(inside.left() + 2, inside.center().y())), QColor(Qt::red));
    EXPECT_EQ(QColor(target.pixel(inside.right() - 2, inside.center().y())), QColor(Qt::blue));
    // Only a picture with room above it leaves this corner uncovered; there the black fill must be
    // untouched.
    if (inside.top() > 0) {
      EXPECT_EQ(QColor(target.pixel(2, 0)), QColor(Qt::black));
    }
    if (c.zoom == kZoomOne) {
      // Unscaled: every device pixel is the image pixel under it.
      for (int x = 0; x < device.width(); x += 7) {
        // With the view of 400 × 200 at 1.25 the picture starts at device column (500 - 400) / 2 =
        // 50. Column 49 gives -1 and is black, 56 gives 6 and is red, 252 gives 202 and is blue,
        // and 455 gives 405, past the picture, and is black again.
        const int ix = x - static_cast<int>(d.left());
        const QColor want = ix < 0 || ix >= 400 ? QColor(Qt::black)
                            : ix < 200          ? QColor(Qt::red)
                                                : QColor(Qt::blue);
        ASSERT_EQ(QColor(target.pixel(x, device.height() / 2)), want) << x;
      }
    }
  }
}

}  // namespace
}  // namespace viewer
