#include "app/sharing/share_choices.h"

namespace sharing {

const char* const kStopKeyHint = "在本机按 Ctrl+Alt+F10 可紧急停止共享";

namespace {

QString hint() { return QString::fromUtf8(kStopKeyHint); }

bool startsWith(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

// The fragment after "#", split at its first ".".
std::pair<std::string, std::string> fragmentParts(const std::string& uri) {
  const auto hash = uri.find('#');
  if (hash == std::string::npos) return {};
  const std::string fragment = uri.substr(hash + 1);
  const auto dot = fragment.find('.');
  if (dot == std::string::npos) return {fragment, fragment};
  const auto last = fragment.rfind('.');
  return {fragment.substr(0, dot), fragment.substr(last + 1)};
}

}  // namespace

const ShareWindow* ShareChoices::chosenWindow() const {
  for (const auto& w : options.windows) {
    if (w.xid == window) return &w;
  }
  return nullptr;
}

QString ShareChoices::monitorText() const {
  if (monitor < 0 || static_cast<std::size_t>(monitor) >= options.monitors.size()) return {};
  return monitorLabel(options.monitors[static_cast<std::size_t>(monitor)]);
}

std::optional<int> primaryMonitor(const ShareOptions& options) {
  for (std::size_t i = 0; i < options.monitors.size(); ++i) {
    if (options.monitors[i].primary) return static_cast<int>(i);
  }
  return std::nullopt;
}

ShareChoices defaultChoices(ShareOptions options, int primary) {
  ShareChoices c;
  c.options = std::move(options);
  const bool desktop =
      !c.options.monitors.empty() && !(c.options.addresses.empty() && !c.options.windows.empty());
  c.scope = desktop ? Scope::desktop : Scope::window;
  if (desktop && !c.options.addresses.empty()) c.address = c.options.addresses.front();
  c.window = c.options.windows.empty() ? 0 : c.options.windows.front().xid;
  c.monitor = primary;
  return c;
}

void applyEffective(ShareChoices& c) {
  c.ai = c.ai && c.scope == Scope::window && c.address.has_value();
  c.control = c.control && (c.ai || (c.desktop() && c.address) || (!c.desktop() && !c.address));
}

StartCall startCall(const ShareChoices& c, std::uint32_t bound) {
  StartCall call;
  call.flags = c.control ? 1 : 0;
  if (c.desktop()) {
    call.entry = StartCall::Entry::monitor;
    if (c.monitor >= 0 && static_cast<std::size_t>(c.monitor) < c.options.monitors.size()) {
      call.key = c.options.monitors[static_cast<std::size_t>(c.monitor)].key;
    }
  } else if (c.ai) {
    call.entry = StartCall::Entry::ai;
    call.xid = c.window;
    call.ipv4 = bound;
  } else {
    call.entry = StartCall::Entry::window;
    call.xid = c.window;
    call.mode = c.scope == Scope::windows ? 1 : 0;
  }
  return call;
}

void ShareDialogModel::chooseSegment(bool desktop) {
  c_.scope = desktop ? Scope::desktop : Scope::window;
  if (desktop) {
    if (!c_.address && !c_.options.addresses.empty()) c_.address = c_.options.addresses.front();
  } else {
    c_.address.reset();
  }
  c_.control = c_.ai = c_.audio = c_.clipboard = false;
}

void ShareDialogModel::chooseMonitor(int index) {
  c_.monitor = index;
  c_.control = c_.audio = c_.clipboard = false;
}

void ShareDialogModel::chooseWindow(std::uint32_t xid) {
  c_.window = xid;
  c_.ai = c_.control = false;
}

void ShareDialogModel::chooseAddress(std::optional<int> index) {
  if (index && *index >= 0 && *index < c_.options.addresses.size()) {
    c_.address = c_.options.addresses[*index];
    if (!c_.desktop()) c_.scope = Scope::window;
  } else {
    c_.address.reset();
  }
  c_.control = c_.ai = c_.audio = c_.clipboard = false;
}

void ShareDialogModel::setAllWindows(bool on) { c_.scope = on ? Scope::windows : Scope::window; }

void ShareDialogModel::setControl(bool on) {
  c_.control = on;
  if (!on) c_.clipboard = false;
}

void ShareDialogModel::setAi(bool on) {
  c_.ai = on;
  c_.control = false;
}

ShareDialogModel::Permissions ShareDialogModel::permissions() const {
  if (c_.desktop()) return c_.address ? Permissions::lanDesktop : Permissions::localDesktop;
  if (!c_.address) return Permissions::localWindows;
  return Permissions::lanWindow;
}

QString ShareDialogModel::windowItem(const ShareWindow& window) const {
  return window.title + QStringLiteral("  #") + QString::number(window.xid);
}

QStringList ShareDialogModel::addressItems() const {
  QStringList items;
  for (const auto& a : c_.options.addresses) items << QStringLiteral("局域网直连 · ") + a;
  items << QStringLiteral("仅本机 / 手动转发");
  return items;
}

int ShareDialogModel::addressIndex() const {
  if (c_.address) {
    const auto i = c_.options.addresses.indexOf(*c_.address);
    if (i >= 0) return static_cast<int>(i);
  }
  return static_cast<int>(c_.options.addresses.size());
}

int preferredPort(const ShareSettingsRecord& preferences) {
  return preferences.port.value_or(kDefaultSharePort);
}

std::optional<QString> ShareDialogModel::portButtonText() const {
  if (!c_.address || c_.ai) return std::nullopt;
  const bool isAuto = preferences_.autoPort;
  const bool isFixed = preferences_.fixed;
  return QStringLiteral("端口 ") + QString::number(preferredPort(preferences_)) +
         QStringLiteral(" · ") + (isAuto ? QStringLiteral("自动") : QStringLiteral("指定")) +
         QStringLiteral(" · ") +
         (isFixed ? QStringLiteral("固定密码和临时密码") : QStringLiteral("临时密码")) +
         QStringLiteral(" · 修改");
}

QString ShareDialogModel::controlText() const {
  return c_.desktop() ? QStringLiteral("允许远程控制整个桌面") : QStringLiteral("允许操作");
}

QString ShareDialogModel::controlDetail() const {
  return c_.desktop() ? QStringLiteral("对方可以使用鼠标和键盘操作本机应用")
                      : QStringLiteral("允许切换焦点、修改文字和点击控件");
}

QString ShareDialogModel::confirmText() const {
  if (c_.ai) {
    return c_.control ? QStringLiteral("创建 AI 操作邀请") : QStringLiteral("创建 AI 只读邀请");
  }
  if (!c_.address) return c_.control ? QStringLiteral("开始共享") : QStringLiteral("只读共享");
  return c_.control ? QStringLiteral("局域网共享并允许控制") : QStringLiteral("局域网只读共享");
}

QString aiConfirmTitle(bool control) {
  return control ? QStringLiteral("允许 AI 操作窗口？") : QStringLiteral("共享给 AI 查看？");
}

QString aiConfirmText(const ShareChoices& c) {
  const ShareWindow* w = c.chosenWindow();
  QString text =
      QStringLiteral("窗口 #") + QString::number(c.window) + QStringLiteral("  ") +
      (w ? w->title : QString()) +
      QStringLiteral("\n\nAI 将获取画面、控件名称、类型、状态和位置。画面与标签可能含敏感信息。");
  if (c.control) text += QStringLiteral("\nAI 可填写文本和点击控件，包括提交表单。");
  return text + QStringLiteral("\n\n仅限一个客户端，15 分钟后失效。") + hint() +
         QStringLiteral("。");
}

QString aiConfirmButton(bool control) {
  return control ? QStringLiteral("允许 AI 操作") : QStringLiteral("只读共享");
}

QString desktopConfirmText(const ShareChoices& c) {
  QString text = c.monitorText() + QStringLiteral(
                                       "\n获得邀请链接的人可以操作鼠标和键盘、打开文件或修改系统设"
                                       "置。请只将链接发给你信任的人。");
  if (c.clipboard) text += QStringLiteral("\n\n已允许读写文本剪贴板，可能包含密码或验证码。");
  return text + QStringLiteral("\n\n") + hint() + QStringLiteral("。");
}

QString portDialogTitle(int port) {
  return QStringLiteral("端口 ") + QString::number(port) + QStringLiteral(" 无法使用");
}

InviteKind inviteKind(const std::string& uri) {
  if (startsWith(uri, "orvix+ai://")) return InviteKind::ai;
  if (startsWith(uri, "orvix+tls://")) return InviteKind::lan;
  return InviteKind::local;
}

QString authority(const std::string& uri) {
  const auto scheme = uri.find("://");
  if (scheme == std::string::npos) return {};
  const auto begin = scheme + 3;
  const auto end = uri.find_first_of("/#?", begin);
  return QString::fromStdString(uri.substr(begin, end == std::string::npos ? end : end - begin));
}

QString browserLink(const std::string& uri) {
  return QStringLiteral("https://") + authority(uri) + QStringLiteral("/#web=") +
         QString::fromStdString(fragmentParts(uri).second);
}

QString certificatePin(const std::string& uri) {
  return QString::fromStdString(fragmentParts(uri).first).toUpper();
}

ManageTexts manageTexts(const ShareState& state, const std::string& uri) {
  ManageTexts t;
  t.title = QStringLiteral("正在共享 · ") + scopeLabel(state.shareScope);
  const bool desktop = state.shareScope == Scope::desktop;
  switch (inviteKind(uri)) {
    case InviteKind::ai: {
      QString host = authority(uri);
      if (const auto colon = host.lastIndexOf(QLatin1Char(':')); colon >= 0) host.truncate(colon);
      t.firstLine = QStringLiteral("AI 专用 · ") + state.shareMode() +
                    QStringLiteral(" · 15 分钟有效 · ") + host;
      t.copyButton = QStringLiteral("复制 AI 邀请");
      t.stopKeyHint = true;
      break;
    }
    case InviteKind::lan:
      t.firstLine = QStringLiteral("局域网直连 · ") + state.shareMode() + QStringLiteral("    ") +
                    authority(uri);
      t.copyButton = QStringLiteral("复制邀请链接");
      t.lan = true;
      break;
    case InviteKind::local:
      t.firstLine = QStringLiteral("仅本机或手动转发 · ") + state.shareMode();
      t.copyButton = QStringLiteral("复制邀请链接");
      break;
  }
  if (desktop) {
    t.monitorLine = state.shareLabel;
    t.stopKeyHint = true;
  }
  return t;
}

ShareButtonLook shareButton(const ShareState& state) {
  ShareButtonLook look;
  look.broadcast = state.shareUri.has_value();
  look.enabled = !state.loadingOptions;
  if (state.loadingOptions) {
    look.text = QStringLiteral("正在读取窗口和网卡…");
  } else if (state.aiActive()) {
    look.text = QStringLiteral("AI 共享 · ") + state.shareMode();
  } else if (!state.shareUri) {
    look.text = QStringLiteral("共享本机");
  } else if (state.shareScope != Scope::desktop) {
    look.text = QStringLiteral("正在共享 · 管理");
  } else {
    look.text = QStringLiteral("桌面共享 · ") + state.shareMode();
  }
  return look;
}

QString peerLabel(const QString& endpoint) {
  static const QString relay = QStringLiteral("orvix+relay://");
  if (endpoint.startsWith(relay)) {
    const QString rest = endpoint.mid(relay.size());
    const auto hash = rest.indexOf(QLatin1Char('#'));
    const QString id = hash < 0 ? rest : rest.left(hash);
    bool digits = id.size() == 9;
    for (const QChar ch : id) digits = digits && ch >= QLatin1Char('0') && ch <= QLatin1Char('9');
    if (digits) {
      return QStringLiteral("中继 · ") + id.mid(0, 3) + QLatin1Char(' ') + id.mid(3, 3) +
             QLatin1Char(' ') + id.mid(6, 3);
    }
    return QStringLiteral("中继连接");
  }
  if (endpoint.startsWith(QStringLiteral("orvix+tls://"))) {
    return QStringLiteral("局域网 · ") + authority(endpoint.toStdString());
  }
  return QStringLiteral("本地连接");
}

}  // namespace sharing
