// The local folder and file picker as a dialog of standard widgets: "上级目录" and
// "打开目录" icon buttons around the path field, the listing (490 × 360), "取消" and, in
// folder mode, "接收到此目录". It renders LocalPathState and forwards the user's acts to
// it; chosen() carries the picked path just before the dialog accepts. UI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "app/sharing/transfer_local_path.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace sharing::detail {

class LocalPath : public QDialog {
  Q_OBJECT

 public:
  // Opens `start` (the start folder when empty) with `lister` (backgroundLister() when
  // empty).
  LocalPath(bool folderMode, QWidget* parent = nullptr, std::string start = {},
            LocalPathState::Lister lister = {});
  ~LocalPath() override;

  const LocalPathState& state() const { return *state_; }

 signals:
  void chosen(const QString& path);

 private:
  void render();
  void tapped(int row);
  void pick(const std::string& path);

  std::unique_ptr<LocalPathState> state_;
  std::vector<LocalEntry> shown_;  // the entries the list shows, row by row
  QToolButton* up_ = nullptr;
  QLineEdit* field_ = nullptr;
  QToolButton* go_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QListWidget* list_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

}  // namespace sharing::detail
