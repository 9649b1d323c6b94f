// The About dialog's copy button and the licence page's entries.
#include "app/home/ui/orvix_about.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPushButton>
#include <QTextBrowser>

namespace {

TEST(About, CopyTextTwiceAndAFailingClipboard) {
  const QString expected =
      "Velmora 0.15.10 (38) · " + home::platformName() + "\n" + QString(home::kCompany);
  EXPECT_TRUE(home::aboutCopyText().startsWith("Velmora 0.15.10 (38) · Linux\n"));
  QStringList written;
  home::AboutDialog dialog(nullptr, [&](const QString& t) {
    written.append(t);
    return true;
  });
  EXPECT_EQ(dialog.copyButton()->text(), "复制版本信息");
  dialog.copyButton()->click();
  dialog.copyButton()->click();
  EXPECT_EQ(dialog.copyButton()->text(), "已复制");
  EXPECT_EQ(written, (QStringList{expected, expected}));

  home::AboutDialog failing(nullptr, [](const QString&) { return false; });
  failing.copyButton()->click();
  EXPECT_EQ(failing.copyButton()->text(), "复制失败，请重试");
  EXPECT_TRUE(failing.copyButton()->isEnabled());
  int shown = 0;
  for (auto* w : failing.findChildren<QWidget*>()) {
    if (w->property("text").toString() == "复制失败，请重试") ++shown;
  }
  EXPECT_EQ(shown, 1) << "on the button and nowhere else";
}

TEST(About, TheFontLicenceIsReadOnlyWhenThePageOpens) {
  home::clearLicenseSourcesForTests();
  int reads = 0;
  home::registerViewerFontLicense([&] {
    ++reads;
    return QString("line one\nline two");
  });
  home::registerLibraryLicenses();
  EXPECT_EQ(reads, 0);
  home::LicensePage page;
  EXPECT_EQ(reads, 1);
  auto* names = page.findChild<QListWidget*>();
  ASSERT_TRUE(names);
  ASSERT_GT(names->count(), 1);
  EXPECT_EQ(names->item(0)->text(), "Noto Sans CJK");
  EXPECT_EQ(page.findChild<QTextBrowser*>()->toPlainText(), "line one\nline two");
  QStringList all;
  for (int i = 0; i < names->count(); ++i) all.append(names->item(i)->text());
  EXPECT_TRUE(all.contains("libqt6core6")) << all.join(',').toStdString();
  home::clearLicenseSourcesForTests();

  // The bundled font licence is Debian's text of the font's licence.
  home::registerViewerFontLicense();
  const auto entries = home::collectLicenses();
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_TRUE(entries[0].text.contains("SIL OPEN FONT LICENSE"));
  home::clearLicenseSourcesForTests();
}

}  // namespace
