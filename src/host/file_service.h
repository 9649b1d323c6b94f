// The file service behind the request entry vl_file: one transfer at a time, sending or
// receiving, driven by JSON requests with "op" first:
//   {"op":"addresses"}                          -> {"ips":[texts],"ok":true}
//   {"op":"send","path":P,"ip":A,"priority":B}  -> the sender's status (file_sender.h)
//   {"op":"receive","invite":I}                 -> the receiver's status (file_receiver.h)
//   {"op":"save","dir":D}                       -> the receiver's status after the choice
//   {"op":"poll"}                               -> the transfer's status
//   {"op":"cancel"}                             -> {"ok":true}; the transfer is dropped
// Statuses are {"ok":true,"phase":...} or {"error":code,"ok":false,"phase":"error"}
// (file_wire.h). A send or receive while another transfer runs is refused with "busy";
// one that has ended is replaced. Thread-safe; requests are served one at a time.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "host/file_receiver.h"
#include "host/file_sender.h"

namespace host {

struct FileServiceOptions {
  std::function<std::vector<std::string>()> addresses;  // the LAN addresses a send may use
  std::shared_ptr<FileDialer> dialer;                   // how a receiver reaches the sender
  SendTimings send;
  ReceiveTimings receive;
};

class FileService {
 public:
  explicit FileService(FileServiceOptions options) : options_(std::move(options)) {}
  ~FileService();

  // The reply text to one request.
  std::string answer(std::string_view request);

 private:
  bool runningLocked();

  FileServiceOptions options_;
  std::mutex mutex_;
  std::unique_ptr<FileSender> sender_;
  std::unique_ptr<FileReceiver> receiver_;
};

}  // namespace host
