/*
 * Supplies the about text and the licence list. Registering a licence source only stores a
 * function in one process-wide list; collectLicenses runs them all in the order they were added
 * and joins their entries, on every call. Register sources before collecting, or their entries are
 * absent from that result.
 */
#include "app/home/about_info.h"

#include <QDirIterator>
#include <QFile>
#include <QSysInfo>

namespace home {
namespace {

// Made on first use, so it exists however early a source is added.
std::vector<LicenseSource>& sources() {
  static std::vector<LicenseSource> list;
  return list;
}

}  // namespace

QString platformName() {
  QString name = QSysInfo::kernelType();
  // The check guards the index: an empty name has no first character. "linux" becomes "Linux".
  if (!name.isEmpty()) name[0] = name[0].toUpper();
  return name;
}

QString aboutCopyText() {
  return QStringLiteral("Velmora ") + QLatin1String(kVersion) + QStringLiteral(" (") +
         QLatin1String(kBuild) + QStringLiteral(") · ") + platformName() + QLatin1Char('\n') +
         QLatin1String(kCompany);
}

void AboutCopyLabel::copiedOk(bool ok) {
  text_ = ok ? copiedText() : QStringLiteral("复制失败，请重试");
}

void addLicenseSource(LicenseSource source) { sources().push_back(std::move(source)); }

std::vector<LicenseEntry> collectLicenses() {
  std::vector<LicenseEntry> all;
  for (const auto& source : sources()) {
    for (auto& entry : source()) all.push_back(std::move(entry));
  }
  return all;
}

void clearLicenseSourcesForTests() { sources().clear(); }

QString readAsset(const QString& name) {
  QFile file(QStringLiteral(":/") + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

void registerViewerFontLicense(std::function<QString()> read) {
  // Calling an empty std::function throws, so the bundled file is the default.
  if (!read) read = [] { return readAsset(QStringLiteral("assets/ViewerText-LICENSE")); };
  addLicenseSource([read = std::move(read)] {
    return std::vector<LicenseEntry>{{{QStringLiteral("Noto Sans CJK")}, read()}};
  });
}

void registerLibraryLicenses() {
  addLicenseSource([] {
    // One file per package, named after it, under ":/licenses".
    std::vector<LicenseEntry> entries;
    QDirIterator files(QStringLiteral(":/licenses"), QDir::Files);
    QStringList names;
    while (files.hasNext()) names.append(files.next());
    // Directory order is not guaranteed; sorting keeps the list stable.
    names.sort();
    for (const QString& path : names) {
      QFile file(path);
      if (!file.open(QIODevice::ReadOnly)) continue;
      // ":/licenses/zlib" is listed as "zlib".
      entries.push_back({{path.section(QLatin1Char('/'), -1)}, QString::fromUtf8(file.readAll())});
    }
    return entries;
  });
}

}  // namespace home
