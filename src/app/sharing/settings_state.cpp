#include "app/sharing/settings_state.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <utility>

#include <QByteArray>
#include <QChar>

namespace sharing {
namespace {

using Json = nlohmann::json;

const char16_t kPortMessage[] = u"请输入 1024 到 65535 之间的端口号。";
const char16_t kPasswordMessage[] = u"固定密码需 12 到 128 个字符，首尾不能有空格。";
const char16_t kMismatchMessage[] = u"两次输入的密码不一致。";
const char16_t kIpMessage[] = u"请选择可用的局域网地址，或关闭自动共享。";
const char16_t kSaveFailedMessage[] = u"保存失败，请检查设置和目录写入权限。";

// White space as the host library trims it: Unicode spaces and the byte-order mark.
bool whiteSpace(char32_t c) { return c == 0xFEFF || QChar::isSpace(c); }

// 12 to 128 code points, none of them a control character U+0000 to U+001F or U+007F, no
// white space at either end, and no lone surrogate (it could not be sent as typed).
bool acceptablePassword(const QString& text) {
  qsizetype count = 0;
  char32_t first = 0, last = 0;
  for (qsizetype i = 0; i < text.size();) {
    const char16_t unit = text[i].unicode();
    char32_t c = unit;
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text[i + 1].unicode())) {
      c = QChar::surrogateToUcs4(unit, text[i + 1].unicode());
      i += 2;
    } else if (QChar::isSurrogate(unit)) {
      return false;
    } else {
      ++i;
    }
    if (c < 0x20 || c == 0x7F) return false;
    if (count == 0) first = c;
    last = c;
    ++count;
  }
  return count >= 12 && count <= 128 && !whiteSpace(first) && !whiteSpace(last);
}

// The port text as a number from 1024 to 65535.
std::optional<int> portNumber(const QString& text) {
  if (text.isEmpty() || text.size() > 5) return std::nullopt;
  for (const QChar c : text) {
    if (c < u'0' || c > u'9') return std::nullopt;
  }
  const int port = text.toInt();
  if (port < 1024 || port > 65535) return std::nullopt;
  return port;
}

bool accepted(const Json& reply, int port, bool fixed) {
  if (!reply.is_object()) return false;
  if (const auto ok = reply.find("ok"); ok != reply.end() && *ok != Json(true)) return false;
  if (const auto e = reply.find("error"); e != reply.end() && !e->is_null()) return false;
  const auto p = reply.find("port");
  const auto f = reply.find("fixed");
  return p != reply.end() && p->is_number_integer() && *p == Json(port) && f != reply.end() &&
         f->is_boolean() && f->get<bool>() == fixed;
}

}  // namespace

void wipePassword(nlohmann::ordered_json& request) {
  const auto it = request.find("password");
  if (it == request.end()) return;
  if (it->is_string()) {
    auto& text = it->get_ref<std::string&>();
    if (!text.empty()) explicit_bzero(text.data(), text.size());
  }
  request.erase(it);
}

ShareSettingsState::ShareSettingsState(ShareSettingsInputs inputs, SaveSettings save, Events events)
    : inputs_(std::move(inputs)),
      save_(std::move(save)),
      events_(std::move(events)),
      port_(QString::number(inputs_.port)),
      autoPort_(inputs_.autoPort),
      enabled_(inputs_.fixed),
      auto_(inputs_.startup.has_value()),
      self_(std::make_shared<ShareSettingsState*>(this)) {
  if (inputs_.startup) {
    const StartupShare& s = *inputs_.startup;
    ip_ = s.ip;
    control_ = s.control;
    relay_ = s.relay;
    copyOut_ = s.copyOut;
    lockControl_ = s.lockControl;
  }
  if (!ip_ && !inputs_.ips.empty()) ip_ = inputs_.ips.front();
}

void ShareSettingsState::changed() {
  if (events_.changed) events_.changed();
}

bool ShareSettingsState::portModeEnabled() const { return !inputs_.sharing && !saving_; }

bool ShareSettingsState::portFieldEnabled() const {
  return !autoPort_ && !inputs_.sharing && !saving_;
}

bool ShareSettingsState::restoreDefaultEnabled() const {
  return !autoPort_ && !inputs_.sharing && !saving_;
}

void ShareSettingsState::chooseAutoPort(bool autoPort) {
  if (!portModeEnabled()) return;
  autoPort_ = autoPort;
  if (autoPort) port_ = QString::number(inputs_.port);
  message_.reset();
  changed();
}

void ShareSettingsState::setPortText(const QString& text) {
  if (!portFieldEnabled()) return;
  QString digits;
  for (const QChar c : text) {
    if (c >= u'0' && c <= u'9' && digits.size() < 5) digits.append(c);
  }
  port_ = digits;
  changed();
}

void ShareSettingsState::restoreDefaultPort() {
  if (!restoreDefaultEnabled()) return;
  port_ = QString::number(kDefaultSharePort);
  changed();
}

void ShareSettingsState::setFixedEnabled(bool enabled) {
  if (saving_) return;
  enabled_ = enabled;
  message_.reset();
  if (!enabled) auto_ = control_ = copyOut_ = lockControl_ = relay_ = false;
  if (events_.passwordsCleared) events_.passwordsCleared();
  changed();
}

void ShareSettingsState::setAutoShare(bool on) {
  if (saving_ || !enabled_) return;
  auto_ = on;
  if (!on) control_ = copyOut_ = lockControl_ = relay_ = false;
  changed();
}

void ShareSettingsState::chooseIp(const std::string& ip) {
  if (saving_ || !auto_) return;
  ip_ = ip;
  changed();
}

void ShareSettingsState::setControl(bool on) {
  if (saving_ || !auto_) return;
  control_ = on;
  if (!on) copyOut_ = lockControl_ = false;
  changed();
}

void ShareSettingsState::setRelay(bool on) {
  if (saving_ || !auto_) return;
  relay_ = on;
  changed();
}

QString ShareSettingsState::portLabel() const {
  return autoPort_ && !inputs_.sharing ? QStringLiteral("首选端口") : QStringLiteral("直连端口");
}

QString ShareSettingsState::portHelp() const {
  if (inputs_.sharing) {
    return QStringLiteral("共享中可修改密码，新密码对后续登录生效。修改端口请先停止共享。");
  }
  if (autoPort_) {
    return QStringLiteral(
        "优先使用上次的端口。被占用时自动切换并记住新端口，请复制首页的完整地址。");
  }
  return QStringLiteral("指定端口被占用时会提示。使用默认端口 21118 时，对方只需输入本机 IP。");
}

QString ShareSettingsState::fixedHelp() const {
  if (enabled_) {
    return QStringLiteral("每次开启普通局域网共享后，都能使用固定密码登录。临时密码仍可用。");
  }
  if (inputs_.fixed) return QStringLiteral("保存后将删除固定密码并关闭启动时自动共享。");
  return QStringLiteral("仅在主动共享时接受临时密码或邀请链接。");
}

QString ShareSettingsState::newPasswordLabel() const {
  return inputs_.fixed ? QStringLiteral("新密码（留空保留原密码）")
                       : QStringLiteral("设置密码（至少 12 个字符）");
}

std::optional<int> ShareSettingsState::ipIndex() const {
  if (!ip_) return std::nullopt;
  const auto it = std::find(inputs_.ips.begin(), inputs_.ips.end(), *ip_);
  if (it == inputs_.ips.end()) return std::nullopt;
  return static_cast<int>(it - inputs_.ips.begin());
}

QString ShareSettingsState::saveText() const {
  return saving_ ? QStringLiteral("保存中…") : QStringLiteral("保存");
}

void ShareSettingsState::save(const QString& newPassword, const QString& confirmPassword) {
  if (saving_) return;
  const auto refuse = [this](const char16_t* text) {
    message_ = QString::fromUtf16(text);
    changed();
  };
  const std::optional<int> port = portNumber(port_);
  if (!port) return refuse(kPortMessage);
  const bool givesNew =
      enabled_ && !(inputs_.fixed && newPassword.isEmpty() && confirmPassword.isEmpty());
  if (givesNew && !acceptablePassword(newPassword)) return refuse(kPasswordMessage);
  if (givesNew && newPassword != confirmPassword) return refuse(kMismatchMessage);
  if (auto_ && !ipIndex()) return refuse(kIpMessage);

  saving_ = true;
  message_.reset();
  nlohmann::ordered_json request = nlohmann::ordered_json::object();
  request["port"] = *port;
  request["autoPort"] = autoPort_;
  if (auto_) {
    nlohmann::ordered_json startup = nlohmann::ordered_json::object();
    startup["ip"] = *ip_;
    startup["control"] = control_;
    startup["relay"] = relay_;
    if (control_ && lockControl_) startup["lockControl"] = true;
    if (control_ && copyOut_) startup["copyOut"] = true;
    request["startup"] = std::move(startup);
  } else if (inputs_.startup) {
    request["startup"] = nullptr;
  }
  if (!enabled_) {
    request["password"] = nullptr;
  } else if (givesNew) {
    // Written straight into the request's own string: no other copy is left behind.
    QByteArray utf8 = newPassword.toUtf8();
    request["password"] = std::string();
    request["password"].get_ref<std::string&>().assign(utf8.constData(),
                                                       static_cast<std::size_t>(utf8.size()));
    explicit_bzero(utf8.data(), static_cast<std::size_t>(utf8.size()));
  }
  changed();

  if (!save_) {
    wipePassword(request);
    return saveDone(HostFailure{}, *port);
  }
  std::weak_ptr<ShareSettingsState*> self = self_;
  const int sent = *port;
  save_(std::move(request), [self, sent](SaveResult result) {
    if (const auto alive = self.lock()) (*alive)->saveDone(std::move(result), sent);
  });
}

void ShareSettingsState::saveDone(SaveResult result, int port) {
  saving_ = false;
  if (result.ok() && accepted(result.value(), port, enabled_)) {
    changed();
    if (events_.saved) events_.saved(result.value());
    return;
  }
  message_ = QString::fromUtf16(kSaveFailedMessage);
  changed();
}

}  // namespace sharing
