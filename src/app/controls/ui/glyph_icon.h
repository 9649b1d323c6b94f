// Icons drawn as simple line glyphs in one colour, at any size and ratio, for the dark
// bars and overlays: the style's own pause, play and title-bar glyphs are dark grey for
// light surfaces and vanish on ours, and the style has no copy, clipboard or hourglass
// icons at all. A disabled button shows its glyph faded. UI thread only.
#pragma once

#include <QColor>
#include <QIcon>

namespace controls {

enum class Glyph {
  pause,       // two bars
  play,        // a triangle pointing right
  copy,        // two overlapping pages
  clipboard,   // a board with its clip and two lines of text
  hourglass,   // two triangles meeting at their tips
  fullScreen,  // four corners
};

// `colour` is usually the palette's text colour of the surface the icon sits on.
QIcon glyphIcon(Glyph glyph, const QColor& colour);

}  // namespace controls
