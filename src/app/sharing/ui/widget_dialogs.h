// The share flow's dialogs as Qt widgets: each opens window-modal over `parent` and the
// flow waits for it without blocking the event loop. A dialog destroyed unanswered counts
// as cancelled.
#pragma once

#include <QPointer>
#include <QWidget>

#include "app/sharing/share_flow.h"

namespace sharing::ui {

class ManageDialog;

class WidgetShareDialogs final : public ShareDialogs {
 public:
  explicit WidgetShareDialogs(QWidget* parent) : parent_(parent) {}

  QCoro::Task<bool> share(ShareDialogModel& model,
                          std::function<QCoro::Task<>()> editSettings) override;
  QCoro::Task<bool> confirmAi(const ShareChoices& choices) override;
  QCoro::Task<bool> confirmDesktop(const ShareChoices& choices) override;
  QCoro::Task<bool> port(int port, const QString& text) override;
  QCoro::Task<> manage(ManageSession& session) override;
  void closeManage() override;
  void failure(const QString& text) override;

 private:
  QPointer<QWidget> parent_;
  QPointer<ManageDialog> manage_;
};

}  // namespace sharing::ui
