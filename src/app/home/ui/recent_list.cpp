#include "app/home/ui/recent_list.h"

#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/home/home_layout.h"
#include "app/home/ui/fit_labels.h"
#include "app/home/ui/flow_layout.h"

namespace home {

RecentCard::RecentCard(const QString& key, bool hasInvite, QWidget* parent)
    : QAbstractButton(parent), key_(key), icon_(new QLabel(this)), remove_(new QToolButton(this)) {
  const QString shown = layout::displayId(key);
  const QString status = layout::cardStatus(key, hasInvite);
  setText(shown);  // its accessible name; the labels draw it
  setAccessibleDescription(status);
  setToolTip(shown);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 10, 8, 10);
  icon_->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(24, 24));
  icon_->setObjectName(QStringLiteral("cardIcon"));
  row->addWidget(icon_);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(2);
  auto* name = new FittedLabel(shown, this);
  QFont semiBold = name->font();
  semiBold.setWeight(QFont::DemiBold);
  name->setFont(semiBold);
  texts->addWidget(name);
  auto* line = new ElidedLabel(status, this);
  line->setProperty("status", layout::cardStatusGreen(hasInvite) ? "green" : "plain");
  texts->addWidget(line);
  row->addLayout(texts, 1);
  remove_->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
  remove_->setToolTip(QStringLiteral("移除设备"));
  remove_->setAccessibleName(QStringLiteral("移除设备"));
  connect(remove_, &QToolButton::clicked, this, &RecentCard::removeRequested);
  row->addWidget(remove_);
}

void RecentCard::paintEvent(QPaintEvent*) {
  // The style sheet draws the card (its border, background, hover and focus).
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void RecentCard::resizeEvent(QResizeEvent* event) {
  QAbstractButton::resizeEvent(event);
  icon_->setVisible(layout::cardIcon(event->size().width(), key_));
}

RecentList::RecentList(const QStringList& keys, bool grid,
                       const std::function<bool(const QString&)>& hasInvite, RecentActions actions,
                       QWidget* parent)
    : QWidget(parent),
      keys_(static_cast<int>(keys.size())),
      grid_(grid),
      actions_(std::move(actions)),
      cards_(new QToolButton(this)),
      list_(new QToolButton(this)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout();
  auto* icon = new QLabel(this);
  icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(18, 18));
  header->addWidget(icon);
  auto* title = new QLabel(QStringLiteral("最近连接"), this);
  QFont bold = title->font();
  bold.setPointSizeF(bold.pointSizeF() * 1.1);
  bold.setWeight(QFont::Bold);
  title->setFont(bold);
  header->addWidget(title);
  header->addStretch(1);
  auto* views = new QButtonGroup(this);
  for (const bool cards : {true, false}) {
    QToolButton* b = cards ? cards_ : list_;
    // The style's icon of small items in a grid for cards, of detail lines for the list.
    b->setIcon(style()->standardIcon(cards ? QStyle::SP_FileDialogListView
                                           : QStyle::SP_FileDialogDetailedView));
    const QString tip = cards ? QStringLiteral("卡片视图") : QStringLiteral("列表视图");
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    b->setCheckable(true);
    views->addButton(b);
    connect(b, &QToolButton::clicked, this, [this, cards] {
      setGrid(cards);
      if (actions_.viewChosen) actions_.viewChosen(cards);
    });
    header->addWidget(b);
  }
  views->setExclusive(true);
  column->addLayout(header);

  if (keys.isEmpty()) {
    auto* empty = new QFrame(this);
    empty->setProperty("card", true);
    auto* e = new QVBoxLayout(empty);
    auto* devices = new QLabel(empty);
    devices->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(28, 28));
    e->addWidget(devices, 0, Qt::AlignHCenter);
    auto* none = new QLabel(QStringLiteral("暂无连接记录"), empty);
    QFont f = none->font();
    f.setWeight(QFont::Bold);
    none->setFont(f);
    e->addWidget(none, 0, Qt::AlignHCenter);
    auto* note = new QLabel(QStringLiteral("成功连接的设备会显示在这里"), empty);
    note->setWordWrap(true);
    note->setAlignment(Qt::AlignHCenter);
    e->addWidget(note);
    column->addWidget(empty);
  } else {
    flow_ = new FlowLayout(layout::kCardGap, Qt::AlignLeft);
    flow_->setItemWidth([this](int width) {
      return layout::cardWidth(width, layout::historyColumns(width, grid_));
    });
    for (const QString& key : keys) {
      auto* card = new RecentCard(key, hasInvite && hasInvite(key), this);
      connect(card, &RecentCard::clicked, this, [this, key] {
        if (actions_.open) actions_.open(key);
      });
      connect(card, &RecentCard::removeRequested, this, [this, key] {
        if (actions_.forget) actions_.forget(key);
      });
      flow_->addWidget(card);
    }
    column->addLayout(flow_);
  }
  setGrid(grid);
  placeViewButtons();
}

void RecentList::setGrid(bool grid) {
  grid_ = grid;
  cards_->setChecked(grid);
  list_->setChecked(!grid);
  if (flow_ != nullptr) flow_->invalidate();
}

void RecentList::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeViewButtons();
}

void RecentList::placeViewButtons() {
  const bool shown = layout::viewButtons(width(), keys_);
  cards_->setVisible(shown);
  list_->setVisible(shown);
}

}  // namespace home
