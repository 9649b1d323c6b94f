/*
 * Builds a message box whose text scrolls when the screen is too short, while heading and buttons
 * stay outside the scroll area. The buttons map directly to accept and reject, and the cancel
 * button exists only if it was given a text.
 */
#include "app/sharing/ui/message_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/sharing/ui/dialog_fit.h"

namespace sharing::ui {

MessageDialog::MessageDialog(const QString& title, const QString& text, const QString& cancelText,
                             const QString& confirmText, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  QFont bold = heading->font();
  bold.setBold(true);
  heading->setFont(bold);
  layout->addWidget(heading);

  auto* body = new QLabel(text);
  body->setWordWrap(true);
  body->setFixedWidth(400);
  body->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(body);
  scroll->setWidgetResizable(true);
  // Needs the label already set in the scroll area. The frame and layout changes that follow still
  // count, as measuring waits for the event loop or the show event.
  fitToContent(*this, *scroll);
  scroll->setFrameShape(QFrame::NoFrame);
  layout->addWidget(scroll);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  if (!cancelText.isEmpty()) {
    cancel_ = new QPushButton(cancelText, this);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel_);
  }
  confirm_ = new QPushButton(confirmText, this);
  connect(confirm_, &QPushButton::clicked, this, &QDialog::accept);
  buttons->addWidget(confirm_);
  layout->addLayout(buttons);
  if (cancel_ != nullptr) {
    // Keeps the confirm button from becoming the default when it gets the focus, so that a hasty
    // Enter lands on cancel. With a single button this is skipped and Enter confirms.
    confirm_->setAutoDefault(false);
    cancel_->setDefault(true);
    cancel_->setFocus();
  }
}

}  // namespace sharing::ui
