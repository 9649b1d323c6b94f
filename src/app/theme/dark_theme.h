// Additions to the application's dark palette that a QPalette cannot carry. The style
// draws the base style's check box and radio indicators with a frame between the surface
// and the text colour when the surface is dark (the base style derives that frame from the
// window colour, which leaves an unchecked indicator hardly visible there); on light
// surfaces it changes nothing. errorText gives the colour of error messages that reads on
// the palette's surface. UI thread only.
#pragma once

#include <QColor>
#include <QPalette>
#include <QProxyStyle>

namespace theme {

class DarkIndicatorStyle final : public QProxyStyle {
  Q_OBJECT

 public:
  using QProxyStyle::QProxyStyle;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
};

// True when the palette's window colour is a dark surface.
bool isDark(const QPalette& palette);

// The colour of error texts on `palette`'s window: a light red on dark surfaces, a deep red
// on light ones; either reaches a contrast of 4.5:1 there.
QColor errorText(const QPalette& palette);

// Gives `label` the error colour of its palette.
void markAsError(QWidget* label);

}  // namespace theme
