/*
 * Builds the panel of a running share once, from texts taken from the session in the constructor;
 * nothing here redraws it later. The LAN flag decides whether the access button, the browser link
 * and the fingerprint appear. Clicks go straight to the session, and most of them then close the
 * dialog with the same accepted result, so a caller can't tell from the result which button was
 * pressed.
 */
#include "app/sharing/ui/manage_dialog.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/net/login_target.h"
#include "app/sharing/ui/action_icons.h"
#include "app/sharing/ui/dialog_fit.h"

namespace sharing::ui {

// The click handler keeps a reference to the session and uses `parent` as its context, so the
// session must outlive the button and `parent` must not be null.
QPushButton* accessButton(ManageSession& session, QWidget* parent) {
  auto* button = new QPushButton(actionIcon(QStringLiteral("dialog-password")),
                                 QStringLiteral("ID 与密码"), parent);
  // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
  // one unasked. The other buttons of this panel turn it off as well.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, parent, [&session] { session.openAccess(); });
  return button;
}

ManageDialog::ManageDialog(ManageSession& session, QWidget* parent)
    : QDialog(parent), session_(session) {
  const ManageTexts t = session_.texts();
  setWindowTitle(t.title);
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  // A fixed width gives the wrapping labels a definite height, which the fitting at the end
  // depends on.
  content->setFixedWidth(440);
  auto* column = new QVBoxLayout(content);
  auto line = [&](const QString& text) {
    auto* label = new QLabel(text, content);
    label->setWordWrap(true);
    column->addWidget(label);
    return label;
  };
  auto* title = line(t.title);
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  line(t.firstLine);
  if (t.monitorLine) line(*t.monitorLine);
  if (t.stopKeyHint) line(QString::fromUtf8(kStopKeyHint));
  line(QStringLiteral("仅发给可信设备。停止共享后链接失效。"));

  auto* copies = new QHBoxLayout;
  auto* copyInvite = new QPushButton(t.copyButton, content);
  copyInvite->setAutoDefault(false);
  connect(copyInvite, &QPushButton::clicked, this, [this] {
    // The panel closes only when the copy succeeded; otherwise it stays open for another try.
    if (session_.copyInvite()) accept();
  });
  copies->addWidget(copyInvite);
  if (t.lan) {
    copies->addWidget(accessButton(session_, content));
    auto* copyBrowser = new QPushButton(QStringLiteral("复制浏览器链接"), content);
    copyBrowser->setAutoDefault(false);
    connect(copyBrowser, &QPushButton::clicked, this, [this] {
      if (session_.copyBrowser()) accept();
    });
    copies->addWidget(copyBrowser);
  }
  column->addLayout(copies);
  if (t.lan) {
    line(QStringLiteral("浏览器首次连接时，请核对证书 SHA-256 指纹"));
    // In groups of four, so that the line can wrap and a reader can compare piece by piece.
    auto* pin = line(connection::groupCode(session_.pin(), 4));
    pin->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    pin->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  }

  auto* actions = new QHBoxLayout;
  actions->addStretch();
  auto* keep = new QPushButton(QStringLiteral("关闭面板，继续共享"), content);
  keep->setAutoDefault(false);
  // Only closes the panel. The session is not told, so the share goes on, as it does after Escape.
  connect(keep, &QPushButton::clicked, this, &QDialog::accept);
  auto* stop = new QPushButton(QStringLiteral("停止共享"), content);
  stop->setAutoDefault(false);
  connect(stop, &QPushButton::clicked, this, [this] {
    // Stops the share first, while the panel is still open, then closes it.
    session_.stop();
    accept();
  });
  actions->addWidget(keep);
  actions->addWidget(stop);
  column->addLayout(actions);
  // The content had no parent until now; the scroll area takes ownership. This has to precede
  // fitToContent(), which looks up the scroll area's widget and would find none.
  scroll->setWidget(content);
  outer->addWidget(scroll);
  fitToContent(*this, *scroll);
}

}  // namespace sharing::ui
