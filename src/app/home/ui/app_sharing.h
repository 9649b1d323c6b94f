// AppSharing: the application's sharing side of the root screen. It owns the share state,
// the share flow with its dialogs, and the sharing widgets the root screen borrows (the
// host-access panel, the share button, the two file-transfer buttons), all over one host
// entry table, and joins them: the flow's settings step, failure texts, viewing flag and
// access dialog; the panel's settings and relay actions; the settings dialog's save
// through the host; the transfer dialog's file service. Dialogs open over the screen.
//
// Made by the root screen it belongs to and destroyed by it after the screen's state;
// the entry table outlives it. UI thread only.
#pragma once

#include <QCoro/QCoroTask>
#include <QPointer>

#include "app/home/share_link.h"
#include "app/home/ui/desktop.h"
#include "app/sharing/settings_edit.h"
#include "app/sharing/ui/widget_dialogs.h"

namespace sharing {
class FileTransferButton;
class HostAccessPanel;
namespace ui {
class ShareButton;
}
}  // namespace sharing

namespace home {

class AppSharing final : public SharePart, public ShareWidgets {
 public:
  AppSharing(Desktop& screen, sharing::HostEntries& entries);
  ~AppSharing() override;
  AppSharing(const AppSharing&) = delete;
  AppSharing& operator=(const AppSharing&) = delete;

  ShareSide& side() override { return side_; }
  ShareWidgets& widgets() override { return *this; }
  void stateReady() override;

  QWidget* hostAccessPanel() override;
  QWidget* shareButton() override;
  QWidget* transferButton() override;
  QWidget* barTransferButton() override;

 private:
  bool mounted() const;
  // One screen update: the borrowed widgets render the state again, then the screen.
  void changed();
  sharing::EditSettingsHooks editHooks();
  void openAccess();

  Desktop& screen_;
  sharing::HostEntries& entries_;
  bool ready_ = false;
  sharing::ShareState state_;
  sharing::ui::WidgetShareDialogs dialogs_;
  sharing::ShareFlow flow_;
  LinkedShareSide side_;
  QPointer<sharing::HostAccessPanel> panel_;
  QPointer<sharing::ui::ShareButton> button_;
  QPointer<sharing::FileTransferButton> transfer_;
  QPointer<sharing::FileTransferButton> barTransfer_;
};

}  // namespace home
