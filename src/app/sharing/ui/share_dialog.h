// The share dialog "共享本机": scope, monitor or window, LAN address and permissions. It
// renders a ShareDialogModel and forwards every choice to it, rendering itself again after
// each change. Finishes Accepted on the confirm button, Rejected on "取消".
#pragma once

#include <functional>

#include <QCoro/QCoroTask>
#include <QDialog>

#include "app/sharing/share_choices.h"

class QScrollArea;
class QVBoxLayout;

namespace sharing::ui {

class ShareDialog : public QDialog {
  Q_OBJECT

 public:
  // `editSettings` runs the port line's button; the model and the function must outlive
  // the dialog.
  ShareDialog(ShareDialogModel& model, std::function<QCoro::Task<>()> editSettings,
              QWidget* parent = nullptr);

 private:
  void render();
  // The builders render() calls in order: the scope segments, the monitor or the window, the
  // address, one builder per permission case, the buttons.
  void addScope(QVBoxLayout* column, QWidget* content);
  void addMonitor(QVBoxLayout* column, QWidget* content);
  void addWindow(QVBoxLayout* column, QWidget* content);
  void addAddress(QVBoxLayout* column, QWidget* content);
  void addLocalDesktop(QVBoxLayout* column, QWidget* content);
  void addLocalWindows(QVBoxLayout* column, QWidget* content);
  void addLanDesktop(QVBoxLayout* column, QWidget* content);
  void addLanWindow(QVBoxLayout* column, QWidget* content);
  void addButtons(QVBoxLayout* column, QWidget* content);
  void addControl(QVBoxLayout* column, QWidget* content);
  // A check box and its explanation, forwarding each toggle to the model's `set`.
  void addOption(QVBoxLayout* column, QWidget* content, const QString& text, const QString& detail,
                 bool checked, void (ShareDialogModel::*set)(bool));
  void changed();  // renders again once the current event is done
  QCoro::Task<> editSettings();

  ShareDialogModel& model_;
  std::function<QCoro::Task<>()> edit_settings_;
  QScrollArea* scroll_ = nullptr;
  bool render_queued_ = false;
};

}  // namespace sharing::ui
