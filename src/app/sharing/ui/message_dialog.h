// A short dialog of the sharing page: a title, a scrollable text 400 wide and one or two
// buttons. Used for the AI and desktop-control confirmations, the port dialog and the
// failure dialog "无法共享". With two buttons the cancel button has the initial focus; the
// dialog finishes with QDialog::Accepted only through the confirm button.
#pragma once

#include <QDialog>
#include <QString>

class QPushButton;

namespace sharing::ui {

class MessageDialog : public QDialog {
  Q_OBJECT

 public:
  // An empty `cancelText` leaves only the confirm button.
  MessageDialog(const QString& title, const QString& text, const QString& cancelText,
                const QString& confirmText, QWidget* parent = nullptr);

  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }

 private:
  QPushButton* confirm_ = nullptr;
  QPushButton* cancel_ = nullptr;
};

}  // namespace sharing::ui
