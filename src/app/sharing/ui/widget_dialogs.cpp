/*
 * Asks the sharing flow's questions in dialogs and gives the answers back as coroutine results.
 * The methods that wait create their dialog and hand it to answer(), which opens it and suspends
 * until it has finished or is gone. failure() only shows its message and returns at once.
 */
#include "app/sharing/ui/widget_dialogs.h"

#include <QPushButton>

#include <memory>

#include "app/net/async_wait.h"
#include "app/sharing/ui/manage_dialog.h"
#include "app/sharing/ui/message_dialog.h"
#include "app/sharing/ui/share_dialog.h"

namespace sharing::ui {

namespace {

// Opens `dialog` (which deletes itself on close) and waits until it finishes or goes away;
// true only when it was accepted.
QCoro::Task<bool> answer(QDialog* dialog) {
  // The result is taken when the dialog finishes: it may be gone when the wait resumes.
  auto accepted = std::make_shared<bool>(false);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  // Connected before the waiter is attached: Qt calls slots in connection order, so the result is
  // stored before the wait can end. If the dialog goes away without finishing, the value stays
  // false.
  QObject::connect(dialog, &QDialog::finished, dialog,
                   [accepted](int code) { *accepted = code == QDialog::Accepted; });
  connection::Waiter waiter;
  // Attached before open(), so that the end of the dialog cannot be missed.
  waiter.on(dialog, &QDialog::finished);
  dialog->open();
  co_await waiter.wait();
  co_return *accepted;
}

}  // namespace

QCoro::Task<bool> WidgetShareDialogs::share(ShareDialogModel& model,
                                            std::function<QCoro::Task<>()> editSettings) {
  co_return co_await answer(new ShareDialog(model, std::move(editSettings), parent_));
}

QCoro::Task<bool> WidgetShareDialogs::confirmAi(const ShareChoices& choices) {
  co_return co_await answer(new MessageDialog(aiConfirmTitle(choices.control),
                                              aiConfirmText(choices), QStringLiteral("取消"),
                                              aiConfirmButton(choices.control), parent_));
}

QCoro::Task<bool> WidgetShareDialogs::confirmDesktop(const ShareChoices& choices) {
  co_return co_await answer(new MessageDialog(QStringLiteral("允许控制整个桌面？"),
                                              desktopConfirmText(choices), QStringLiteral("取消"),
                                              QStringLiteral("允许控制并共享"), parent_));
}

QCoro::Task<bool> WidgetShareDialogs::port(int port, const QString& text) {
  co_return co_await answer(new MessageDialog(portDialogTitle(port), text, QStringLiteral("取消"),
                                              QStringLiteral("改为自动并重试"), parent_));
}

QCoro::Task<> WidgetShareDialogs::manage(ManageSession& session) {
  auto* dialog = new ManageDialog(session, parent_);
  // Stored before the wait begins, so closeManage() can reach the dialog while this coroutine is
  // suspended.
  manage_ = dialog;
  co_await answer(dialog);
}

void WidgetShareDialogs::closeManage() {
  // Rejecting finishes the dialog, which ends the wait in manage(). Does nothing when manage_ is
  // null.
  if (manage_) manage_->reject();
}

void WidgetShareDialogs::failure(const QString& text) {
  auto* dialog = new MessageDialog(QStringLiteral("无法共享"), text, QString(),
                                   QStringLiteral("知道了"), parent_);
  // Set here because this dialog does not pass through answer(), which sets it for the others.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace sharing::ui
