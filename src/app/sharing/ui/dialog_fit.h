// Keeps a dialog whose body is one scroll area around a fixed-width column showing all of
// that column: as wide as the column, as tall as the column's content at that width plus
// what the dialog holds around it (margins, notices, buttons), but never taller than the
// free area of its screen, so it scrolls only when the screen is short.
// The size follows the content: it is fitted as the dialog is shown and again whenever
// the column's layout changes (a block appears or goes, a text grows), and a shown dialog
// that grows is kept on its screen. Calling it again (say for a rebuilt column) only
// follows the scroll area's current widget. The fitter belongs to the dialog. UI thread
// only.
#pragma once

class QDialog;
class QScrollArea;

namespace sharing {

void fitToContent(QDialog& dialog, QScrollArea& scroll);

}  // namespace sharing
