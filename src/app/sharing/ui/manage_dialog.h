// The manage dialog "正在共享 · ..." of a running share: what is shared and how, the
// invitation's copy buttons, for a LAN share "ID 与密码", the browser link and the
// certificate pin, and the two actions "关闭面板，继续共享" and "停止共享". It renders a
// ManageSession (which must outlive it) and forwards to it.
#pragma once

#include <QDialog>

#include "app/sharing/share_flow.h"

namespace sharing::ui {

class ManageDialog : public QDialog {
  Q_OBJECT

 public:
  explicit ManageDialog(ManageSession& session, QWidget* parent = nullptr);

 private:
  ManageSession& session_;
};

// The manage dialog's outlined button "ID 与密码" with a key icon.
class QPushButton* accessButton(ManageSession& session, QWidget* parent);

}  // namespace sharing::ui
