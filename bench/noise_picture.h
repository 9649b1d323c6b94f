// A 3840 × 2160 picture with detail everywhere, in the format the viewer hands its screen
// (opaque QImage::Format_RGB32), for the viewer's paint benchmarks.
#pragma once

#include <QImage>

#include <cstdint>

inline QImage noisePicture4k(std::uint32_t seed) {
  QImage image(3840, 2160, QImage::Format_RGB32);
  std::uint32_t state = seed;
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      state = state * 1664525u + 1013904223u;
      row[x] = (state >> 8) | 0xFF000000u;
    }
  }
  return image;
}
