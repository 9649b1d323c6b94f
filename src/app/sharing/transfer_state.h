// The file transfer dialog's state: the start form (send or receive, LAN address, file,
// priority, pasted invitation), the last reply of the host library's file service and the
// 200 ms poll that follows an accepted job. The dialog widget only renders content() and
// actionText() and forwards the user's choices here; every change calls `changed`.
//
// One state runs at most one job: the first reply that is not an "error" starts the
// poll, which ends at "done" or "error" and is never restarted. close() stops it and, once
// a job was accepted, tells the service "cancel".
//
// Invitations are secrets: the pasted one lives only in invite() (until the job starts or
// the state closes), the one a "waiting" reply carries goes only to the clipboard, and
// both are overwritten when dropped. UI thread only; the clock outlives the state.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

#include "app/net/ui_clock.h"
#include "app/sharing/transfer_request.h"
#include "app/sharing/transfer_texts.h"

namespace sharing {

inline constexpr int kTransferPollMs = 200;
inline constexpr qsizetype kMaxInviteChars = 4096;  // UTF-16 code units, blanks included

// One line of the dialog's content, top to bottom.
struct TransferItem {
  enum class Kind {
    text,         // `text`; `name` true: the remote file name (selectable, large, bold)
    modeSwitch,   // "发送文件" / "接收文件"; `checked` true: send
    addresses,    // a drop-down of `choices`, `selected` shown
    checkBox,     // `text`, `checked`
    inviteField,  // the invitation field, labelled `text`
    button,       // `text`, `icon`, `action`, `enabled`
    progress,     // `progress` in 0..1, none: indeterminate
  };
  enum class Icon { none, folder, file, copy };
  enum class Action { none, chooseFolder, chooseFile, createInvite, viewOffer, copyInvite };

  Kind kind = Kind::text;
  QString text;
  bool name = false;
  bool checked = false;
  bool enabled = true;
  Icon icon = Icon::none;
  Action action = Action::none;
  std::vector<QString> choices;
  int selected = -1;
  std::optional<double> progress;
};

namespace detail {

class TransferState {
 public:
  // Puts text on the local clipboard; false when the clipboard refused it.
  using CopyText = std::function<bool(const QString&)>;

  TransferState(FileRequest request, timing::UiClock& clock, CopyText copy,
                std::function<void()> changed);
  TransferState(const TransferState&) = delete;
  TransferState& operator=(const TransferState&) = delete;
  ~TransferState();  // closes

  // The dialog opened: asks the service for the LAN addresses ("unavailable" on failure).
  void open();
  // The dialog closes: stops the poll, "cancel" once a job was accepted, drops secrets.
  // Later calls and every operation after it do nothing.
  void close();

  // The start form (no effect once a reply has been shown).
  void setSending(bool sending);
  void setLanAddress(int index);  // index into lanAddresses()
  void setPriority(bool priority);
  void setInvite(const QString& text);
  // A file picked for sending; its length is read now ("error" without a code if it
  // cannot be read).
  void fileChosen(const std::string& path);
  void createInvite();  // "send", when a file and an address are chosen
  void viewOffer();     // "receive" of the pasted invitation
  // A folder picked for an offer: "save" while the offer is still shown.
  void folderChosen(const std::string& dir);
  // Puts the invitation of a "waiting" reply on the clipboard.
  void copyInvite();

  std::vector<TransferItem> content() const;
  // "取消传输" while an accepted job runs, else "关闭"; either closes the dialog.
  QString actionText() const;
  // A failed request other than "addresses" (the status keeps the last reply), else empty.
  const QString& notice() const { return notice_; }

  bool started() const { return started_; }
  bool polling() const { return timer_ && timer_->active(); }
  bool sending() const { return sending_; }
  bool priority() const { return priority_; }
  bool inviteCopied() const { return inviteCopied_; }
  bool closed() const { return closed_; }
  const QString& invite() const { return invite_; }
  const std::vector<std::string>& lanAddresses() const { return lanAddresses_; }
  const std::optional<std::string>& lanAddress() const { return lanAddress_; }
  const std::optional<std::string>& filePath() const { return filePath_; }
  const std::optional<std::uint64_t>& fileSize() const { return fileSize_; }
  // The phase shown: none for the start form (no reply yet).
  TransferPhase phase() const;

 private:
  void run(const std::string& op, nlohmann::ordered_json args);
  void poll();
  // Makes `reply` the status; the old one's secrets are overwritten first.
  void show(nlohmann::json reply);
  void failed(const FileRequestError& error);
  void update();
  bool startForm() const { return !answered_; }

  FileRequest request_;
  timing::UiClock& clock_;
  CopyText copy_;
  std::function<void()> changed_;

  QString invite_;
  nlohmann::json status_ = nlohmann::json::object();
  bool answered_ = false;  // status_ holds a reply (or an error the dialog made)
  std::vector<std::string> lanAddresses_;
  std::optional<std::string> lanAddress_;
  std::optional<std::string> filePath_;
  std::optional<std::uint64_t> fileSize_;
  std::unique_ptr<timing::UiTimer> timer_;
  bool inviteCopied_ = false;
  bool sending_ = true;
  bool priority_ = true;
  bool started_ = false;
  bool closed_ = false;
  QString notice_;
};

}  // namespace detail

}  // namespace sharing
