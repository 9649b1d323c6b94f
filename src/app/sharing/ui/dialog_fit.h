// Sizes a dialog whose body is one scroll area around a fixed-width column: as wide as the
// column and as tall as its content, but never taller than the window it opens over (or
// the screen), so it scrolls only when that is short. Call it after the column is built
// or rebuilt. UI thread only.
#pragma once

class QDialog;
class QScrollArea;

namespace sharing {

void fitToContent(QDialog& dialog, QScrollArea& scroll);

}  // namespace sharing
