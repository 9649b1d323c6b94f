#include "app/home/ui/login_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/theme/dark_theme.h"

namespace home {

LoginDialog::LoginDialog(QString target, connection::DialOptions options, QWidget* parent)
    : QDialog(parent), flow_(new LoginFlow(std::move(target), std::move(options), this)) {
  setModal(true);
  setFixedWidth(390);
  auto* column = new QVBoxLayout(this);

  target_ = new QLabel(this);
  QFont large = target_->font();
  large.setPointSizeF(large.pointSizeF() * 1.5);
  large.setWeight(QFont::DemiBold);
  target_->setFont(large);
  column->addWidget(target_);

  progress_ = new QProgressBar(this);
  progress_->setRange(0, 0);
  progress_->setTextVisible(false);
  progress_->setAccessibleName(QStringLiteral("正在连接"));
  column->addWidget(progress_);

  hint_ = new QLabel(QStringLiteral("请与共享方核对安全码，不一致时请取消。"), this);
  hint_->setWordWrap(true);
  column->addWidget(hint_);

  code_ = new QLabel(this);
  code_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QFont spaced = code_->font();
  spaced.setPointSizeF(spaced.pointSizeF() * 1.3);
  spaced.setLetterSpacing(QFont::AbsoluteSpacing, 2);
  code_->setFont(spaced);
  code_->setObjectName(QStringLiteral("safetyCode"));
  // The theme's primary colour (the light home page's blue is too dark on this surface).
  code_->setStyleSheet(QStringLiteral("QLabel#safetyCode { color: palette(highlight); }"));
  column->addWidget(code_);

  confirm_ = new QCheckBox(QStringLiteral("安全码与对方一致"), this);
  column->addWidget(confirm_);

  passwordLabel_ = new QLabel(QStringLiteral("临时密码或固定密码"), this);
  column->addWidget(passwordLabel_);
  auto* passwordRow = new QHBoxLayout();
  password_ = new QLineEdit(this);
  password_->setEchoMode(QLineEdit::Password);
  password_->setCompleter(nullptr);
  password_->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                 Qt::ImhHiddenText);
  password_->setAccessibleName(passwordLabel_->text());
  passwordLabel_->setBuddy(password_);
  passwordRow->addWidget(password_, 1);
  reveal_ = new QToolButton(this);
  reveal_->setIcon(QIcon::fromTheme(QStringLiteral("view-reveal-symbolic")));
  passwordRow->addWidget(reveal_);
  column->addLayout(passwordRow);

  error_ = new QLabel(this);
  error_->setWordWrap(true);
  error_->setObjectName(QStringLiteral("loginError"));
  theme::markAsError(error_);
  column->addWidget(error_);

  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  cancel_ = new QPushButton(QStringLiteral("取消"), this);
  action_ = new QPushButton(this);
  action_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(action_);
  column->addLayout(buttons);

  connect(flow_, &LoginFlow::changed, this, &LoginDialog::render);
  connect(flow_, &LoginFlow::passwordRejected, this, &LoginDialog::wipePassword);
  connect(flow_, &LoginFlow::finished, this, [this](const QString& invitation) {
    invitation_ = invitation;
    accept();
  });
  connect(confirm_, &QCheckBox::toggled, flow_, &LoginFlow::setConfirmed);
  connect(reveal_, &QToolButton::clicked, flow_, &LoginFlow::toggleShowPassword);
  connect(password_, &QLineEdit::returnPressed, this, [this] { flow_->login(password_->text()); });
  connect(cancel_, &QPushButton::clicked, this, &LoginDialog::reject);
  connect(action_, &QPushButton::clicked, this, [this] { flow_->act(password_->text()); });
  render();
}

LoginDialog::~LoginDialog() { wipePassword(); }

void LoginDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (started_) return;
  started_ = true;
  flow_->probe();
}

void LoginDialog::render() {
  const LoginFlow::Facts f = flow_->facts();
  setWindowTitle(f.title);
  target_->setText(f.target);
  progress_->setVisible(f.progress);
  const bool known = !f.safetyCode.isEmpty();
  for (QWidget* w : std::initializer_list<QWidget*>{hint_, code_, confirm_, passwordLabel_,
                                                    password_, reveal_}) {
    w->setVisible(known);
  }
  code_->setText(f.safetyCode);
  {
    const QSignalBlocker block(confirm_);
    confirm_->setChecked(flow_->confirmed());
  }
  confirm_->setEnabled(f.confirmEnabled);
  password_->setEnabled(f.passwordEnabled);
  password_->setEchoMode(flow_->showPassword() ? QLineEdit::Normal : QLineEdit::Password);
  reveal_->setToolTip(f.revealTooltip);
  reveal_->setText(f.revealTooltip);
  reveal_->setAccessibleName(f.revealTooltip);
  error_->setText(f.error);
  error_->setVisible(!f.error.isEmpty());
  cancel_->setEnabled(f.cancelEnabled);
  action_->setText(f.actionLabel);
  action_->setEnabled(f.actionEnabled);
  adjustSize();
}

void LoginDialog::done(int result) {
  if (result != QDialog::Accepted && !flow_->mayClose()) return;  // a login is running
  wipePassword();
  QDialog::done(result);
}

void LoginDialog::closeEvent(QCloseEvent* event) {
  if (!flow_->mayClose()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void LoginDialog::wipePassword() {
  // Overwrite the field's buffer before letting it go.
  password_->setText(QString(password_->text().size(), QLatin1Char(' ')));
  password_->clear();
}

}  // namespace home
