#include "app/viewer/ui/steady_text.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QWidget>

namespace {

// A figure of the same shape keeps the label's size (the row is not laid out again); one of
// another length takes the size of its own shape, which fits it.
TEST(SteadyText, TheLabelKeepsItsSizeWhileTheFigureKeepsItsShape) {
  QWidget row;
  auto* layout = new QHBoxLayout(&row);
  auto* label = new viewer::FigureLabel(&row);
  layout->addWidget(label);
  viewer::SteadyText steady;

  steady.set(label, QStringLiteral("#111"));
  const QSize four = label->minimumSize();
  EXPECT_EQ(label->minimumSize(), label->maximumSize());
  EXPECT_GE(four.width(), label->fontMetrics().horizontalAdvance(QStringLiteral("#111")));
  steady.set(label, QStringLiteral("#808"));
  EXPECT_EQ(label->text(), QStringLiteral("#808"));
  EXPECT_EQ(label->minimumSize(), four);

  steady.set(label, QStringLiteral("#80808"));
  EXPECT_GT(label->minimumWidth(), four.width());
  EXPECT_GE(label->minimumWidth(),
            label->fontMetrics().horizontalAdvance(QStringLiteral("#80808")));

  // A new font: the sizes are worked out again for it.
  QFont larger = label->font();
  larger.setPointSizeF(larger.pointSizeF() * 2);
  label->setFont(larger);
  steady.set(label, QStringLiteral("#222"));
  EXPECT_GE(label->minimumWidth(), label->fontMetrics().horizontalAdvance(QStringLiteral("#222")));
  EXPECT_GT(label->minimumWidth(), four.width());
}

}  // namespace
