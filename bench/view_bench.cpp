// The paint cost of one 3840 × 2160 picture in the viewer's image area, as PicturePainter
// draws it into a QImage like the window's backing store: fitted into the image area of
// a 1920 × 1080 window (below half size: pre-scaled), fitted into exactly half size
// (bilinear), at 1:1 (a 1920 × 1080 crop, unfiltered), and fitted at ratio 2 where the
// picture is drawn at its own size. "new" paints a new picture each time (the pre-scaled
// copy is made again), "repaint" the same one (pan, expose). Wall time: Qt scales and
// draws on worker threads as well.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdint>

#include "app/viewer/view_geometry.h"
#include "noise_picture.h"

namespace {

using viewer::PicturePainter;
using viewer::ViewInputs;

const QImage& pictureA() {
  static const QImage image = noisePicture4k(1);
  return image;
}
const QImage& pictureB() {
  static const QImage image = noisePicture4k(2);
  return image;
}

// The backing store of an opaque window of `logical` size at `ratio` (the X11 and offscreen
// surfaces of such a window are Format_RGB32).
QImage backingStore(QSize logical, double ratio) {
  QImage target(logical * ratio, QImage::Format_RGB32);
  target.setDevicePixelRatio(ratio);
  target.fill(Qt::black);
  return target;
}

void paint(benchmark::State& state, QSizeF view, int zoom, double ratio, bool newPicture) {
  QImage target = backingStore(view.toSize(), ratio);
  PicturePainter painter;
  const ViewInputs in{pictureA().size(), view, zoom, {}, ratio};
  const auto filter = viewer::place(in)->filter;
  bool odd = false;
  for (auto _ : state) {
    const QImage& image = newPicture && odd ? pictureB() : pictureA();
    odd = !odd;
    QPainter p(&target);
    painter.paint(p, image, in);
    p.end();
    benchmark::DoNotOptimize(target.constBits());
  }
  state.counters["filter"] = static_cast<double>(filter);
  state.SetLabel(filter == viewer::ImageFilter::prescaled  ? "prescaled"
                 : filter == viewer::ImageFilter::bilinear ? "bilinear"
                                                           : "none");
}

// 1920 × 1080 window less the 56 px bar and the 40 px footer.
const QSizeF kImageArea(1920, 984);

void BM_FitPrescaledNew(benchmark::State& s) { paint(s, kImageArea, 0, 1, true); }
void BM_FitPrescaledRepaint(benchmark::State& s) { paint(s, kImageArea, 0, 1, false); }
void BM_FitHalfBilinear(benchmark::State& s) { paint(s, {1920, 1080}, 0, 1, true); }
void BM_OneToOne(benchmark::State& s) { paint(s, {1920, 1080}, 1, 1, true); }
void BM_FitRatio2OwnSize(benchmark::State& s) { paint(s, {1920, 1080}, 0, 2, true); }

BENCHMARK(BM_FitPrescaledNew)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitPrescaledRepaint)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitHalfBilinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OneToOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitRatio2OwnSize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
