// A scripted file service for the transfer screens' tests: each operation answers with the
// replies queued for it (the last one repeats), or "unscripted" when none is; every call is
// recorded with its arguments as compact JSON.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sharing/transfer_request.h"

namespace transfertest {

class FakeFileService {
 public:
  struct Call {
    std::string op;
    std::string args;
  };

  // Queues a reply object (JSON text) for `op`.
  void reply(const std::string& op, const std::string& json) {
    replies_[op].push_back(nlohmann::json::parse(json));
  }
  void fail(const std::string& op, const std::string& code) {
    replies_[op].push_back(sharing::FileRequestError{code});
  }

  sharing::FileRequest request() {
    return [this](const std::string& op, const nlohmann::ordered_json& args) {
      calls.push_back({op, args.dump()});
      std::deque<sharing::FileReply>& queued = replies_[op];
      if (queued.empty()) return sharing::FileReply(sharing::FileRequestError{"unscripted"});
      sharing::FileReply next = queued.front();
      if (queued.size() > 1) queued.pop_front();
      return next;
    };
  }

  std::vector<std::string> ops() const {
    std::vector<std::string> names;
    for (const Call& call : calls) names.push_back(call.op);
    return names;
  }

  std::vector<Call> calls;

 private:
  std::map<std::string, std::deque<sharing::FileReply>> replies_;
};

}  // namespace transfertest
