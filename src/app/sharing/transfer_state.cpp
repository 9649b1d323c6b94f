#include "app/sharing/transfer_state.h"

#include <string.h>  // explicit_bzero

#include <algorithm>
#include <limits>
#include <utility>

#include <QByteArray>

#include "app/sharing/transfer_local_path.h"
#include "app/sharing/transfer_texts.h"

namespace sharing::detail {

namespace {

using nlohmann::json;
using nlohmann::ordered_json;
using Item = TransferItem;

void wipe(std::string& text) {
  if (!text.empty()) explicit_bzero(text.data(), text.size());
  text.clear();
}

// Overwrites the buffer when no other string shares it (a shared one is someone else's).
void wipe(QString& text) {
  if (!text.isEmpty() && text.isDetached())
    explicit_bzero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
  text.clear();
}

void wipeInvite(json& reply) {
  if (!reply.is_object()) return;
  auto it = reply.find("invite");
  if (it != reply.end() && it->is_string()) wipe(it->get_ref<std::string&>());
}

std::string textOf(const json& reply, const char* key) {
  auto it = reply.find(key);
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// A reply's integer; 0 when missing or not an integer, unsigned values capped.
std::int64_t integerOf(const json& reply, const char* key) {
  auto it = reply.find(key);
  if (it == reply.end()) return 0;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(value, kMax));
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return 0;
}

QString utf8(const std::string& text) { return QString::fromStdString(text); }

// A path the service can be told about: requests are JSON, whose texts are UTF-8.
bool utf8Path(const std::string& path) {
  const QByteArray bytes = QByteArray::fromStdString(path);
  return QString::fromUtf8(bytes).toUtf8() == bytes;
}

Item textItem(QString text) {
  Item item;
  item.text = std::move(text);
  return item;
}

Item buttonItem(const char* text, Item::Icon icon, Item::Action action, bool enabled = true) {
  Item item;
  item.kind = Item::Kind::button;
  item.text = QString::fromUtf8(text);
  item.icon = icon;
  item.action = action;
  item.enabled = enabled;
  return item;
}

Item progressItem(std::optional<double> progress) {
  Item item;
  item.kind = Item::Kind::progress;
  item.progress = progress;
  return item;
}

// The bar and the "done / size" line of a "stream" or "retry" reply.
void addStream(std::vector<Item>& items, const json& reply) {
  const std::int64_t done = integerOf(reply, "done");
  const std::int64_t size = integerOf(reply, "size");
  const double part =
      size == 0 ? 1.0 : std::clamp(static_cast<double>(done) / static_cast<double>(size), 0.0, 1.0);
  items.push_back(progressItem(part));
  items.push_back(textItem(sizeText(done) + QStringLiteral(" / ") + sizeText(size)));
}

}  // namespace

TransferState::TransferState(FileRequest request, timing::UiClock& clock, CopyText copy,
                             std::function<void()> changed)
    : request_(std::move(request)),
      clock_(clock),
      copy_(std::move(copy)),
      changed_(std::move(changed)) {}

TransferState::~TransferState() {
  changed_ = nullptr;  // nobody left to render
  close();
}

void TransferState::update() {
  if (changed_) changed_();
}

TransferPhase TransferState::phase() const { return transferPhase(textOf(status_, "phase")); }

void TransferState::open() {
  if (closed_) return;
  const FileReply reply = request_("addresses", ordered_json::object());
  std::optional<std::vector<std::string>> addresses;
  if (reply.ok() && reply->is_object()) {
    auto ips = reply->find("ips");
    if (ips != reply->end() && ips->is_array()) {
      addresses.emplace();
      for (const json& ip : *ips) {
        if (!ip.is_string()) {
          addresses.reset();
          break;
        }
        addresses->push_back(ip.get<std::string>());
      }
    }
  }
  if (addresses) {
    lanAddresses_ = std::move(*addresses);
    if (!lanAddresses_.empty()) lanAddress_ = lanAddresses_.front();
  } else {
    show({{"phase", "error"}, {"error", "unavailable"}});
  }
  update();
}

void TransferState::close() {
  if (closed_) return;
  closed_ = true;
  if (timer_) timer_->stop();
  if (started_) {
    // The reply does not matter: the dialog is gone.
    (void)request_("cancel", ordered_json::object());
  }
  wipe(invite_);
  wipeInvite(status_);
  update();
}

void TransferState::setSending(bool sending) {
  if (closed_ || !startForm()) return;
  sending_ = sending;
  update();
}

void TransferState::setLanAddress(int index) {
  if (closed_ || !startForm() || index < 0 ||
      static_cast<std::size_t>(index) >= lanAddresses_.size())
    return;
  lanAddress_ = lanAddresses_[static_cast<std::size_t>(index)];
  update();
}

void TransferState::setPriority(bool priority) {
  if (closed_ || !startForm()) return;
  priority_ = priority;
  update();
}

void TransferState::setInvite(const QString& text) {
  if (closed_ || !startForm()) return;
  invite_ = text;  // the button is always enabled: nothing to render
}

void TransferState::fileChosen(const std::string& path) {
  if (closed_ || !startForm()) return;
  const std::optional<std::uint64_t> length = readableFileLength(path);
  if (length && utf8Path(path)) {
    filePath_ = path;
    fileSize_ = *length;
  } else {
    show({{"phase", "error"}});
  }
  update();
}

void TransferState::createInvite() {
  if (closed_ || !startForm() || !sending_ || !filePath_ || !lanAddress_) return;
  ordered_json args = ordered_json::object();
  args["path"] = *filePath_;
  args["ip"] = *lanAddress_;
  args["priority"] = priority_;
  run("send", std::move(args));
}

void TransferState::viewOffer() {
  if (closed_ || !startForm() || sending_) return;
  if (invite_.size() > kMaxInviteChars) {
    show({{"phase", "error"}, {"error", "invalid"}});
    update();
    return;
  }
  QByteArray trimmed = invite_.trimmed().toUtf8();
  ordered_json args = ordered_json::object();
  args["invite"] = trimmed.toStdString();
  explicit_bzero(trimmed.data(), static_cast<std::size_t>(trimmed.size()));
  run("receive", std::move(args));
}

void TransferState::folderChosen(const std::string& dir) {
  if (closed_ || phase() != TransferPhase::offer) return;
  if (!utf8Path(dir)) {
    show({{"phase", "error"}});
    update();
    return;
  }
  ordered_json args = ordered_json::object();
  args["dir"] = dir;
  run("save", std::move(args));
}

void TransferState::copyInvite() {
  if (closed_ || phase() != TransferPhase::waiting) return;
  auto it = status_.find("invite");
  if (it == status_.end() || !it->is_string()) return;
  if (copy_ && copy_(utf8(it->get_ref<const std::string&>()))) {
    inviteCopied_ = true;
    update();
  }
}

void TransferState::run(const std::string& op, nlohmann::ordered_json args) {
  FileReply reply = request_(op, args);
  if (op == "receive") wipe(args["invite"].get_ref<std::string&>());
  if (closed_) return;
  if (!reply.ok()) {
    failed(reply.error());
    return;
  }
  show(reply.take());
  if (phase() == TransferPhase::error) {
    update();
    return;
  }
  started_ = true;
  wipe(invite_);
  if (!timer_) {
    timer_ = clock_.timer(true, [this] { poll(); });
    timer_->start(kTransferPollMs);
  }
  update();
}

void TransferState::poll() {
  if (closed_) return;
  FileReply reply = request_("poll", ordered_json::object());
  if (closed_) return;
  if (!reply.ok()) {
    failed(reply.error());
    return;
  }
  const TransferPhase next = transferPhase(textOf(*reply, "phase"));
  if (next == TransferPhase::done || next == TransferPhase::error) timer_->stop();
  show(reply.take());
  update();
}

void TransferState::show(nlohmann::json reply) {
  wipeInvite(status_);
  status_ = std::move(reply);
  answered_ = true;
  notice_.clear();
}

void TransferState::failed(const FileRequestError& error) {
  notice_ = QStringLiteral("文件服务没有应答（%1），请稍后重试。").arg(utf8(error.code));
  update();
}

QString TransferState::actionText() const {
  const TransferPhase shown = phase();
  return started_ && shown != TransferPhase::done && shown != TransferPhase::error
             ? QStringLiteral("取消传输")
             : QStringLiteral("关闭");
}

std::vector<TransferItem> TransferState::content() const {
  std::vector<Item> items;
  if (startForm()) {
    Item mode;
    mode.kind = Item::Kind::modeSwitch;
    mode.checked = sending_;
    items.push_back(mode);
    if (sending_) {
      if (!lanAddresses_.empty()) {
        Item addresses;
        addresses.kind = Item::Kind::addresses;
        for (std::size_t i = 0; i < lanAddresses_.size(); ++i) {
          addresses.choices.push_back(QStringLiteral("局域网 · ") + utf8(lanAddresses_[i]));
          if (lanAddress_ == lanAddresses_[i]) addresses.selected = static_cast<int>(i);
        }
        items.push_back(addresses);
      } else {
        items.push_back(textItem(QStringLiteral("没有可用的局域网地址。")));
      }
      items.push_back(buttonItem(filePath_ ? "重新选择" : "选择本地文件", Item::Icon::file,
                                 Item::Action::chooseFile));
      if (filePath_)
        items.push_back(textItem(utf8(*filePath_) + QStringLiteral(" · ") +
                                 sizeText(static_cast<std::int64_t>(fileSize_.value_or(0)))));
      items.push_back(textItem(QStringLiteral("仅发送所选文件，单个文件最大 8 GiB。")));
      Item priority;
      priority.kind = Item::Kind::checkBox;
      priority.text = QStringLiteral("优先远控，发送限速 8 MiB/s");
      priority.checked = priority_;
      items.push_back(priority);
      items.push_back(buttonItem("创建一次性文件邀请", Item::Icon::none, Item::Action::createInvite,
                                 filePath_ && lanAddress_));
    } else {
      Item field;
      field.kind = Item::Kind::inviteField;
      field.text = QStringLiteral("粘贴文件邀请链接");
      items.push_back(field);
      items.push_back(textItem(QStringLiteral("先查看文件名和大小，确认后再保存。")));
      items.push_back(buttonItem("查看待接收文件", Item::Icon::none, Item::Action::viewOffer));
    }
    return items;
  }

  const json& reply = status_;
  const QString size = sizeText(integerOf(reply, "size"));
  switch (phase()) {
    case TransferPhase::offer: {
      items.push_back(textItem(QStringLiteral("来自 ") + utf8(textOf(reply, "ip")) +
                               QStringLiteral(" · ") + size));
      Item name = textItem(utf8(textOf(reply, "name")));
      name.name = true;
      items.push_back(name);
      items.push_back(textItem(QStringLiteral(
          "请核对发送人和文件名。90 秒内选择接收目录。不会覆盖同名文件或自动打开。")));
      items.push_back(buttonItem("选择目录并接收", Item::Icon::folder, Item::Action::chooseFolder));
      break;
    }
    case TransferPhase::waiting:
      items.push_back(textItem(utf8(textOf(reply, "name")) + QStringLiteral(" · ") + size));
      items.push_back(textItem(QStringLiteral(
          "仅将链接发给可信设备。持有者可以下载该文件一次，邀请 5 分钟内有效。请保持窗口打开。")));
      items.push_back(buttonItem(inviteCopied_ ? "文件邀请已复制" : "复制文件邀请",
                                 Item::Icon::copy, Item::Action::copyInvite));
      break;
    case TransferPhase::stream:
      addStream(items, reply);
      break;
    case TransferPhase::retry:
      items.push_back(textItem(QStringLiteral("连接中断，正在等待原设备恢复连接…")));
      addStream(items, reply);
      break;
    case TransferPhase::approval:
      items.push_back(progressItem(std::nullopt));
      items.push_back(textItem(QStringLiteral("等待接收方确认…")));
      break;
    case TransferPhase::done:
      items.push_back(textItem(sending_ ? QStringLiteral("对方已接收并核对文件。")
                                        : QStringLiteral("文件已通过 SHA-256 校验并保存。")));
      break;
    case TransferPhase::error:
      items.push_back(textItem(errorText(textOf(reply, "error"))));
      break;
    case TransferPhase::none:
    case TransferPhase::other:
      items.push_back(progressItem(std::nullopt));
      items.push_back(textItem(QStringLiteral("正在连接…")));
      break;
  }
  return items;
}

}  // namespace sharing::detail
