// Writes the program's icon as a PNG file for the desktop's icon theme:
// velmora-icon <artwork.png or ""> <size> <out.png>.
#include <QCoreApplication>
#include <QImage>
#include <QString>

#include <cstdlib>

#include "shell/program_icon.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  QCoreApplication app(argc, argv);
  const int size = std::atoi(argv[2]);
  if (size < 16 || size > 1024) return 2;
  const QImage image = shell::programIconImage(QString::fromLocal8Bit(argv[1]), size);
  return image.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
}
