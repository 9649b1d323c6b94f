#include "app/sharing/ui/access_dialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/sharing/access_text.h"
#include "app/sharing/ui/access_rows.h"
#include "app/sharing/ui/dialog_fit.h"
#include "app/theme/dark_theme.h"

namespace sharing {
namespace {

// One labelled row: the label in small type above the value, with a copy button, or for a
// secret the button that shows or hides it.
void infoRow(QVBoxLayout* column, QWidget* parent, const AccessDialogState::Row& row,
             const QString& toggleTip, std::function<void()> toggle) {
  column->addWidget(smallText(row.label, parent));
  auto* line = new QHBoxLayout;
  line->addWidget(valueText(row.value, 18, parent), 1);
  if (row.secret) {
    line->addWidget(
        actionButton(toggleTip, QStringLiteral("view-visible"), parent, std::move(toggle)));
  } else if (row.copy) {
    const QString copy = *row.copy;
    line->addWidget(actionButton(QStringLiteral("复制") + row.label, QStringLiteral("edit-copy"),
                                 parent, [copy] { toClipboard(copy); }));
  }
  column->addLayout(line);
}

}  // namespace

AccessDialog::AccessDialog(AccessDialogInputs inputs, timing::UiClock& clock, QWidget* parent)
    : QDialog(parent) {
  setWindowTitle(QStringLiteral("ID 与密码"));
  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  body->setFixedWidth(410);
  column_ = new QVBoxLayout(body);
  scroll->setWidget(body);
  fitToContent(*this, *scroll);
  outer->addWidget(scroll, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* close = new QPushButton(QStringLiteral("关闭"), this);
  main_ = new QPushButton(this);
  main_->setDefault(true);
  buttons->addWidget(close);
  buttons->addWidget(main_);
  outer->addLayout(buttons);

  AccessDialogState::Events events;
  events.changed = [this] { render(); };
  events.close = [this] { reject(); };
  state_ = std::make_unique<AccessDialogState>(std::move(inputs), clock, events);
  connect(close, &QPushButton::clicked, this, &AccessDialog::reject);
  connect(main_, &QPushButton::clicked, this, [this] { state_->generate(); });
  render();
}

AccessDialog::~AccessDialog() { state_.reset(); }

void AccessDialog::done(int result) {
  state_->stop();
  QDialog::done(result);
}

void AccessDialog::render() {
  const AccessDialogState& s = *state_;
  if (content_) {
    // Deferred: the click that led here may come from one of its buttons.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(column_->parentWidget());
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);

  auto* relay = new QCheckBox(QStringLiteral("允许通过设备 ID 中继连接"), content_);
  relay->setChecked(s.relay());
  connect(relay, &QCheckBox::clicked, this, [this](bool on) { state_->setRelay(on); });
  column->addWidget(relay);
  column->addWidget(smallText(s.relayLine(), content_));
  if (const auto id = s.deviceIdText()) {
    infoRow(column, content_, {QStringLiteral("本机 ID"), *id, withoutSpaces(*id), false}, {}, {});
  }
  if (!s.hasAccess()) {
    column->addWidget(smallText(s.intro(), content_));
  } else {
    for (const auto& row : s.rows()) {
      infoRow(column, content_, row, s.toggleTooltip(), [this] { state_->toggleShown(); });
    }
    auto* advice = new QLabel(
        QStringLiteral("请私下告知对方密码并核对安全码。共享整个桌面时，注意遮挡密码。"), content_);
    advice->setWordWrap(true);
    column->addWidget(advice);
  }
  column->addWidget(smallText(
      QStringLiteral("重新生成会替换旧密码。已发出的邀请和已登录的授权在停止共享时失效。"),
      content_));
  if (s.message()) {
    auto* message = new QLabel(*s.message(), content_);
    message->setWordWrap(true);
    theme::markAsError(message);
    column->addWidget(message);
  }
  column_->addWidget(content_);
  main_->setText(s.mainButtonText());
}

}  // namespace sharing
