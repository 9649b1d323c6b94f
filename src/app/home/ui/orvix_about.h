// The About screen and the product logo. AboutDialog shows the product, version, build,
// platform and developer, copies a version text to the clipboard and opens the licence
// page, which lists the registered licences (home::collectLicenses, run when the page
// opens). OrvixLogo draws the logo asset at a given size, as decoration that assistive
// technology passes over. The texts and the copy label
// come from about_info.h. UI thread only.
#pragma once

#include <functional>

#include <QDialog>
#include <QLabel>

#include "app/home/about_info.h"

class QPushButton;

namespace home {

class OrvixLogo : public QLabel {
  Q_OBJECT

 public:
  explicit OrvixLogo(int size, QWidget* parent = nullptr);
};

// Puts text on the clipboard; false when the clipboard refused it.
using ClipboardWriter = std::function<bool(const QString&)>;
bool writeSystemClipboard(const QString& text);

class AboutDialog : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kMaxWidth = 448;

  explicit AboutDialog(QWidget* parent = nullptr, ClipboardWriter writer = writeSystemClipboard);
  QPushButton* copyButton() const { return copy_; }
  const AboutCopyLabel& copyLabel() const { return label_; }

 private:
  void copyVersion();
  void render();

  ClipboardWriter writer_;
  AboutCopyLabel label_;
  QPushButton* copy_;
};

// The licence page: every registered licence, by package name, with its text.
class LicensePage : public QDialog {
  Q_OBJECT

 public:
  explicit LicensePage(QWidget* parent = nullptr);
};

// Opens the About dialog as a modal dialog and returns when it is closed.
void showOrvixAbout(QWidget* context);

}  // namespace home
