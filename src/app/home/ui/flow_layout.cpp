#include "app/home/ui/flow_layout.h"

#include <algorithm>

#include <QWidget>

namespace home {

FlowLayout::FlowLayout(int gap, Qt::Alignment edge, QWidget* parent)
    : QLayout(parent), gap_(gap), edge_(edge) {
  setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
  for (QLayoutItem* item : items_) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  if (index < 0 || index >= count()) return nullptr;
  QLayoutItem* item = items_[static_cast<std::size_t>(index)];
  items_.erase(items_.begin() + index);
  invalidate();
  return item;
}

int FlowLayout::heightForWidth(int width) const { return arrange({0, 0, width, 0}, false); }

QSize FlowLayout::minimumSize() const {
  // As narrow as the widest item can be (an item of the common width takes any).
  int width = 0;
  if (!itemWidth_) {
    for (const QLayoutItem* item : items_) {
      if (!item->isEmpty()) width = std::max(width, item->minimumSize().width());
    }
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), m.top() + m.bottom()};
}

QSize FlowLayout::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += (width > 0 ? gap_ : 0) + item->sizeHint().width();
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowLayout::widthOf(const QLayoutItem& item, int width) const {
  if (itemWidth_) return std::max(1, std::min(itemWidth_(width), width));
  return std::min(item.sizeHint().width(), width);
}

int FlowLayout::arrange(const QRect& rect, bool place) const {
  const QRect room = rect.marginsRemoved(contentsMargins());
  const int width = std::max(room.width(), 1);
  struct Placed {
    QLayoutItem* item;
    int width, height;
  };
  std::vector<Placed> row;
  int y = room.top();
  const auto finishRow = [&] {
    if (row.empty()) return;
    int used = -gap_;
    int height = 0;
    for (const Placed& p : row) {
      used += gap_ + p.width;
      height = std::max(height, p.height);
    }
    if (place) {
      int x = edge_.testFlag(Qt::AlignRight) ? room.left() + width - used : room.left();
      for (const Placed& p : row) {
        p.item->setGeometry({x, y, p.width, height});
        x += p.width + gap_;
      }
    }
    y += height + gap_;
    row.clear();
  };
  int used = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const int w = widthOf(*item, width);
    const int h = item->hasHeightForWidth() ? item->heightForWidth(w) : item->sizeHint().height();
    if (!row.empty() && used + gap_ + w > width) {
      finishRow();
      used = 0;
    }
    used += (row.empty() ? 0 : gap_) + w;
    row.push_back({item, w, h});
  }
  finishRow();
  const int height = y > room.top() ? y - gap_ - room.top() : 0;
  const QMargins m = contentsMargins();
  return height + m.top() + m.bottom();
}

}  // namespace home
