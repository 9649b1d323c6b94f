// What the About screen shows and copies, and the registry of licence texts that its
// licence page lists. No widgets.
//
// The licence registry holds sources, not texts: a source is run only when the licence
// page collects the entries, so registering reads nothing. UI thread only.
#pragma once

#include <functional>
#include <vector>

#include <QString>
#include <QStringList>

namespace home {

inline constexpr const char* kVersion = "0.15.10";
inline constexpr const char* kBuild = "38";
inline constexpr const char* kCompany = "Velmora Labs";
inline constexpr const char* kRights = "© 2026 Velmora Labs. All rights reserved.";
inline constexpr const char* kLegalNotice = "© 2026 Velmora Labs";

// The operating system's name with its first letter in upper case ("Linux").
QString platformName();
// "Velmora 0.15.10 (38) · <platform>", a line feed and the company name.
QString aboutCopyText();

// The copy button's label: "复制版本信息" at first, "已复制" after a copy, "复制失败，请重试"
// after a failed one; it keeps the last outcome until the dialog closes.
class AboutCopyLabel {
 public:
  const QString& text() const { return text_; }
  bool copied() const { return text_ == copiedText(); }
  void copiedOk(bool ok);
  static QString copiedText() { return QStringLiteral("已复制"); }

 private:
  QString text_ = QStringLiteral("复制版本信息");
};

struct LicenseEntry {
  QStringList packages;
  QString text;
  // The text in paragraphs, one per line break.
  QStringList paragraphs() const { return text.split(QLatin1Char('\n')); }
};
using LicenseSource = std::function<std::vector<LicenseEntry>()>;

void addLicenseSource(LicenseSource source);
// Runs every source, in order of registration.
std::vector<LicenseEntry> collectLicenses();
void clearLicenseSourcesForTests();

// Reads an asset of the application's bundle as text; empty when missing.
QString readAsset(const QString& name);

// Registers the viewer font's licence: one entry "Noto Sans CJK" whose text is the asset
// "assets/ViewerText-LICENSE", read when the licences are collected (`read` stands in
// for the asset reader in tests).
void registerViewerFontLicense(std::function<QString()> read = {});
// Registers the licences of Qt and of the libraries the program links, gathered into the
// bundle at build time.
void registerLibraryLicenses();

}  // namespace home
