// The program's icon in the sizes of the window and the tray (16 to 256 pixels): drawn
// from Velmora.png in the assets folder when it is there and readable, else from a
// built-in drawing. Needs QGuiApplication (for QIcon); programIconImage does not.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <array>

namespace shell {

inline constexpr std::array<int, 9> kIconSizes = {16, 20, 24, 32, 40, 48, 64, 128, 256};

// The picture at `size` × `size`, from `artwork` (a PNG path) or the built-in drawing.
QImage programIconImage(const QString& artwork, int size);
QIcon programIcon(const QString& assetsFolder);

}  // namespace shell
