// The icons of the sharing screens' small buttons: the icon theme's one when the theme has
// it, else one drawn here in the palette's button text colour, so an icon-only button
// never shows an empty face. Known names: "edit-copy", "view-visible", "view-refresh",
// "dialog-password", "preferences-system"; any other name without a theme icon gives an
// empty icon. UI thread only.
#pragma once

#include <QIcon>
#include <QString>

namespace sharing {

QIcon actionIcon(const QString& name);

}  // namespace sharing
