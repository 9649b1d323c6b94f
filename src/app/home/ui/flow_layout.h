// FlowLayout: items in rows that wrap when the next one no longer fits, `gap` apart across
// and down, each row pushed to the left or right edge. Items keep their preferred width
// (never wider than the layout), unless `itemWidth` gives every item one width for the
// layout's width: the recent list's cards, (width − gap × (columns − 1)) / columns. Its
// height follows its width, so a scroll area above it never needs to scroll sideways.
#pragma once

#include <functional>
#include <vector>

#include <QLayout>

namespace home {

class FlowLayout : public QLayout {
 public:
  using ItemWidth = std::function<int(int width)>;

  FlowLayout(int gap, Qt::Alignment edge, QWidget* parent = nullptr);
  ~FlowLayout() override;

  void setItemWidth(ItemWidth itemWidth) { itemWidth_ = std::move(itemWidth); }

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items in `rect` (only measures when `place` is false); the height used.
  int arrange(const QRect& rect, bool place) const;
  int widthOf(const QLayoutItem& item, int width) const;

  int gap_;
  Qt::Alignment edge_;
  ItemWidth itemWidth_;
  std::vector<QLayoutItem*> items_;
};

}  // namespace home
