#include "app/sharing/ui/access_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/sharing/ui/access_rows.h"
#include "app/sharing/ui/action_icons.h"

namespace sharing {

HostAccessPanel::HostAccessPanel(HostAccessActions actions, timing::UiClock& clock, QWidget* parent)
    : QWidget(parent) {
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  if (!actions.copy) actions.copy = [](const QString& text) { return toClipboard(text); };
  state_ = std::make_unique<HostAccessState>(clock, std::move(actions), [this] { render(); });
  render();
}

HostAccessPanel::~HostAccessPanel() { state_.reset(); }

void HostAccessPanel::setInputs(HostAccessInputs inputs) { state_->update(std::move(inputs)); }

void HostAccessPanel::render() {
  const HostAccessView v = state_->view();
  if (content_) {
    // Deferred: the click that led here may come from one of its buttons.
    content_->hide();
    content_->setParent(nullptr);
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  HostAccessState* s = state_.get();

  if (v.inviteOnly) {
    column->addWidget(new QLabel(QStringLiteral("当前共享仅支持邀请连接"), content_));
  } else {
    column->addWidget(smallText(QStringLiteral("局域网地址"), content_));
    auto* address = new QHBoxLayout;
    address->addWidget(valueText(v.address, 16, content_), 1);
    if (v.copyAddress) {
      address->addWidget(actionButton(QStringLiteral("复制地址"), QStringLiteral("edit-copy"),
                                      content_, [s] { s->copyAddress(); }));
    }
    column->addLayout(address);

    auto* heading = new QHBoxLayout;
    heading->addWidget(smallText(QStringLiteral("临时密码"), content_));
    if (v.fixed) heading->addWidget(smallText(QStringLiteral("固定密码已启用"), content_));
    heading->addStretch(1);
    column->addLayout(heading);

    if (!v.hasAccess) {
      column->addWidget(smallText(QStringLiteral("开启局域网共享后自动生成"), content_));
    } else {
      auto* row = new QHBoxLayout;
      if (!v.hasPassword) {
        row->addWidget(new QLabel(QStringLiteral("已使用或过期"), content_), 1);
      } else {
        row->addWidget(valueText(v.password, 16, content_), 1);
        row->addWidget(actionButton(v.toggleText, QStringLiteral("view-visible"), content_,
                                    [s] { s->toggle(); }));
        row->addWidget(actionButton(QStringLiteral("复制临时密码"), QStringLiteral("edit-copy"),
                                    content_, [s] { s->copyPassword(); }));
      }
      row->addWidget(actionButton(QStringLiteral("重新生成临时密码"),
                                  QStringLiteral("view-refresh"), content_,
                                  [s] { s->regenerate(); }));
      column->addLayout(row);
    }
    if (v.remaining) column->addWidget(smallText(*v.remaining, content_));
    if (v.viewers) column->addWidget(smallText(*v.viewers, content_));
    if (v.safetyCode) {
      column->addWidget(smallText(QStringLiteral("安全码 · 请与对方核对"), content_));
      column->addWidget(valueText(*v.safetyCode, 16, content_));
    }
    auto* relay = new QCheckBox(v.relayLine, content_);
    relay->setChecked(v.relayOn);
    connect(relay, &QCheckBox::clicked, this, [s](bool on) { s->setRelay(on); });
    column->addWidget(relay);
  }
  auto* settings = new QPushButton(actionIcon(QStringLiteral("preferences-system")),
                                   QStringLiteral("密码与端口"), content_);
  settings->setFlat(true);
  connect(settings, &QPushButton::clicked, this, [s] { s->openSettings(); });
  column->addWidget(settings);
  column_->addWidget(content_);
}

}  // namespace sharing
