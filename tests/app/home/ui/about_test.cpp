// The About dialog's copy button and the licence page's entries.
#include "app/home/ui/orvix_about.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

namespace {

TEST(About, CopyTextTwiceAndAFailingClipboard) {
  // The first line holds the version, build and platform, the second the company.
  const QString expected =
      "Velmora 0.15.10 (38) · " + home::platformName() + "\n" + QString(home::kCompany);
  EXPECT_TRUE(home::aboutCopyText().startsWith("Velmora 0.15.10 (38) · Linux\n"));
  QStringList written;
  // The clipboard is passed in as a function whose result says whether the write worked, so both
  // outcomes can be tested without a real clipboard.
  home::AboutDialog dialog(nullptr, [&](const QString& t) {
    written.append(t);
    return true;
  });
  EXPECT_EQ(dialog.copyButton()->text(), "复制版本信息");
  dialog.copyButton()->click();
  // The second press must write again although the label already says it was copied, hence two
  // equal entries.
  dialog.copyButton()->click();
  EXPECT_EQ(dialog.copyButton()->text(), "已复制");
  EXPECT_EQ(written, (QStringList{expected, expected}));

  home::AboutDialog failing(nullptr, [](const QString&) { return false; });
  failing.copyButton()->click();
  EXPECT_EQ(failing.copyButton()->text(), "复制失败，请重试");
  // The button has to stay usable, since its label now asks the user to try again.
  EXPECT_TRUE(failing.copyButton()->isEnabled());
  int shown = 0;
  // Looks at any widget with a text property, labels and buttons alike; a widget without one
  // yields an empty string and is not counted.
  for (auto* w : failing.findChildren<QWidget*>()) {
    if (w->property("text").toString() == "复制失败，请重试") ++shown;
  }
  EXPECT_EQ(shown, 1) << "on the button and nowhere else";
}

TEST(About, ATapBesideTheDialogClosesIt) {
  QWidget window;
  window.resize(800, 600);
  window.show();
  bool sawDialog = false;
  // Queued before the dialog opens, because showOrvixAbout returns only after it has closed; the
  // timer then fires inside the dialog's event loop.
  QTimer::singleShot(0, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (qobject_cast<home::AboutDialog*>(top) != nullptr && top->isVisible()) sawDialog = true;
    }
    // The window's topmost child at a corner, away from the dialog: the tap lands there.
    QWidget* under = window.childAt(QPoint(5, 5));
    // The window has no children of its own, so whatever lies at the corner is the cover put there
    // for the dialog.
    if (under != nullptr) QTest::mouseClick(under, Qt::LeftButton, {}, QPoint(5, 5));
  });
  QTimer guard;  // a dialog that stays open ends the test instead of hanging it
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QDialog*>(top)) d->accept();
    }
  });
  guard.start(5000);
  home::showOrvixAbout(&window);
  EXPECT_TRUE(sawDialog);
  // A single-shot timer turns inactive once it fires, so one still active shows that the guard
  // never had to act.
  EXPECT_TRUE(guard.isActive()) << "closed by the tap, not by the guard";
  EXPECT_EQ(window.childAt(QPoint(5, 5)), nullptr) << "the cover went with the dialog";
}

TEST(About, TheFontLicenceIsReadOnlyWhenThePageOpens) {
  // Registered sources are shared by the whole process, so they are cleared before and after;
  // leftovers would change the entries and counts checked here.
  home::clearLicenseSourcesForTests();
  int reads = 0;
  home::registerViewerFontLicense([&] {
    ++reads;
    return QString("line one\nline two");
  });
  home::registerLibraryLicenses();
  // Registering only stores the reader. Building the page calls it, once, so start-up does not pay
  // for loading the text.
  EXPECT_EQ(reads, 0);
  home::LicensePage page;
  EXPECT_EQ(reads, 1);
  auto* names = page.findChild<QListWidget*>();
  ASSERT_TRUE(names);
  ASSERT_GT(names->count(), 1);
  EXPECT_EQ(names->item(0)->text(), "Noto Sans CJK");
  // The first entry's text is shown without the user selecting anything.
  EXPECT_EQ(page.findChild<QTextBrowser*>()->toPlainText(), "line one\nline two");
  QStringList all;
  for (int i = 0; i < names->count(); ++i) all.append(names->item(i)->text());
  EXPECT_TRUE(all.contains("libqt6core6")) << all.join(',').toStdString();
  home::clearLicenseSourcesForTests();

  // The bundled font licence is the font's licence text, from its first lines on (not a
  // packaging file that reaches it after the list of the package's files).
  home::registerViewerFontLicense();
  const auto entries = home::collectLicenses();
  // Only the font is registered after the clearing, so the entry at index 0 is certain to be its
  // licence.
  ASSERT_EQ(entries.size(), 1U);
  EXPECT_TRUE(entries[0].text.contains("SIL OPEN FONT LICENSE"));
  // The search is limited to the first eight lines, as a match in the whole text would also pass
  // with the licence buried far down.
  const QStringList opening = entries[0].text.split('\n').mid(0, 8);
  EXPECT_TRUE(opening.join('\n').contains("SIL OPEN FONT LICENSE"))
      << opening.join('|').toStdString();
  EXPECT_TRUE(opening.front().startsWith("Copyright")) << opening.front().toStdString();
  EXPECT_FALSE(entries[0].text.contains("Files-Excluded"));
  home::clearLicenseSourcesForTests();
}

TEST(About, TheLogoIsLeftToDecoration) {
  QWidget bar;
  auto* logo = new home::OrvixLogo(35, &bar);
  EXPECT_EQ(logo->size(), QSize(35, 35));
  // Qt owns the returned interface, so the test must not delete it.
  QAccessibleInterface* seen = QAccessible::queryAccessibleInterface(logo);
  ASSERT_NE(seen, nullptr);
  EXPECT_EQ(seen->role(), QAccessible::Whitespace);  // passed over, not invalid
  EXPECT_TRUE(seen->text(QAccessible::Name).isEmpty());
  EXPECT_TRUE(seen->state().invisible) << "nothing for a screen reader to present";
}

}  // namespace
