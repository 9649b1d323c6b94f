// The file transfer dialog "文件传输" and the button that opens it. The dialog renders
// TransferState's content() as standard widgets (labels, push buttons, a drop-down, a
// check box, the invitation field, progress bars), one item per line in a 420 wide
// scrollable column, with one action button ("取消传输" or "关闭") that closes it; it
// forwards every choice to the state and closes the state when it closes, however it is
// closed. Remote texts (file names, addresses) are shown as plain text.
//
// The dialog owns its state and the pickers it opens; UI thread only.
#pragma once

#include <memory>
#include <vector>

#include <QDialog>
#include <QToolButton>

#include "app/sharing/transfer_local_path.h"
#include "app/sharing/transfer_request.h"
#include "app/sharing/transfer_state.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace sharing {

namespace detail {

class Transfer : public QDialog {
  Q_OBJECT

 public:
  // Asks the service for its LAN addresses at once. `lister` lists folders for the
  // pickers (backgroundLister() when empty), which start in `pickerStart` (the start
  // folder when empty).
  Transfer(FileRequest request, timing::UiClock& clock, QWidget* parent = nullptr,
           LocalPathState::Lister lister = {}, std::string pickerStart = {});
  ~Transfer() override;

  const TransferState& state() const { return *state_; }

  void done(int result) override;

 private:
  void render();
  void rebuild(const std::vector<TransferItem>& items);
  void refresh(const std::vector<TransferItem>& items);
  QWidget* make(const TransferItem& item);
  void act(TransferItem::Action action);
  void choose(bool folder);

  std::unique_ptr<TransferState> state_;
  LocalPathState::Lister lister_;
  std::string pickerStart_;
  QScrollArea* scroll_ = nullptr;
  QWidget* column_ = nullptr;
  QVBoxLayout* items_ = nullptr;
  std::vector<TransferItem> shownItems_;
  std::vector<TransferItem> lastFitted_;  // the items the size was last fitted to
  std::vector<QWidget*> widgets_;         // one per shown item
  QLineEdit* invite_ = nullptr;           // the invitation field while it is shown
  QLabel* notice_ = nullptr;
  QPushButton* action_ = nullptr;
};

}  // namespace detail

// The button "传输文件" that opens the transfer dialog as a modal dialog: labelled (an
// outlined button with icon and text, for the home page) or compact (an icon button whose
// tooltip and accessible name read "传输文件", for the root screen's bar).
class FileTransferButton : public QToolButton {
  Q_OBJECT

 public:
  FileTransferButton(bool labelled, FileRequest request, QWidget* parent = nullptr);

  bool labelled() const { return labelled_; }

 private:
  bool labelled_;
  FileRequest request_;
};

}  // namespace sharing
