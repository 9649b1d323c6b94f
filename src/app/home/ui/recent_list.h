// The home page's recent connections: a header ("最近连接" with the card and list view
// buttons from 492 wide when there are keys), then the empty-list box or one RecentCard per
// key in a FlowLayout that takes its columns and card width from the list's own width.
// RecentCard is one button: a tap anywhere on it opens its key, except on its remove
// button. The list holds no state beyond what the page hands it. UI thread only.
#pragma once

#include <functional>

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace home {

class FlowLayout;

class RecentCard : public QAbstractButton {
  Q_OBJECT

 public:
  RecentCard(const QString& key, bool hasInvite, QWidget* parent = nullptr);
  const QString& key() const { return key_; }
  QToolButton* removeButton() const { return remove_; }

 signals:
  void removeRequested();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString key_;
  QLabel* icon_;
  QToolButton* remove_;
};

struct RecentActions {
  std::function<void(const QString&)> open;
  std::function<void(const QString&)> forget;
  std::function<void(bool grid)> viewChosen;
};

class RecentList : public QWidget {
  Q_OBJECT

 public:
  RecentList(const QStringList& keys, bool grid,
             const std::function<bool(const QString&)>& hasInvite, RecentActions actions,
             QWidget* parent = nullptr);

  void setGrid(bool grid);
  bool grid() const { return grid_; }
  // The view buttons, shown or not.
  QToolButton* cardsButton() const { return cards_; }
  QToolButton* listButton() const { return list_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeViewButtons();

  int keys_;
  bool grid_;
  RecentActions actions_;
  QToolButton* cards_;
  QToolButton* list_;
  FlowLayout* flow_ = nullptr;
};

}  // namespace home
