// A fake host entry table for the sharing tests: scripted replies per entry, and a record
// of every call, every reply handed out and every free. Thread-safe (the worker calls too).
// A failed reply scripted for a host_ entry must carry a code the real host library sends
// (host/share_error.h); anything else aborts the test at once, so the screens are never
// tested against refusals that cannot happen.
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "host/share_error.h"

namespace sharingtest {

class FakeHost final : public sharing::HostEntries {
 public:
  FakeHost() = default;
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;
  ~FakeHost() override {
    for (char* reply : live_) std::free(reply);
  }

  // The next reply of `entry` ("host_start", "vl_settings", ...); std::nullopt is a null
  // reply. Without a queued reply an entry answers its standing reply (set with always),
  // else {"ok":true}.
  void queue(const std::string& entry, std::optional<std::string> reply) {
    if (reply) requireHostCode(entry, *reply);
    queueUnchecked(entry, std::move(reply));
  }
  void always(const std::string& entry, std::string reply) {
    requireHostCode(entry, reply);
    std::lock_guard lock(mutex_);
    standing_[entry] = std::move(reply);
  }
  // queue() for a reply the real host never sends, for the tests of the reply reader.
  void queueUnchecked(const std::string& entry, std::optional<std::string> reply) {
    std::lock_guard lock(mutex_);
    queued_[entry].push_back(std::move(reply));
  }
  void remove(const std::string& entry) {
    std::lock_guard lock(mutex_);
    missing_.insert(entry);
  }
  void setActive(int value) { active_ = value; }
  void setRelay(int value) { relay_ = value; }
  // mode 0 of a request entry gives no buffer.
  void refuseBuffer() { refuse_buffer_ = true; }

  // Every call, in order: "host_start(7,0,1)", "host_stop()", "vl_settings(1)", ...
  std::vector<std::string> calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
  }
  std::vector<std::string> callsOf(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const auto& call : calls()) {
      if (call.rfind(prefix, 0) == 0) found.push_back(call);
    }
    return found;
  }
  void clearCalls() {
    std::lock_guard lock(mutex_);
    calls_.clear();
  }
  // The request bytes each mode-1 call found in its input buffer.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  // Replies handed out and not freed, and frees of anything else (double or stray).
  std::size_t liveReplies() const {
    std::lock_guard lock(mutex_);
    return live_.size();
  }
  int badFrees() const { return bad_frees_; }
  // Input buffers handed to mode 2 (never allowed).
  int buffersFreed() const { return buffers_freed_; }

  bool available(std::string_view name, std::string* missing) override {
    std::lock_guard lock(mutex_);
    if (missing_.count(std::string(name)) == 0) return true;
    if (missing != nullptr) *missing = std::string(name);
    return false;
  }

  char* list() override { return text("host_list", "host_list()"); }
  char* addresses() override { return text("host_addresses", "host_addresses()"); }
  char* monitors() override { return text("host_monitors", "host_monitors()"); }
  char* start(std::uint32_t xid, std::uint32_t mode, std::uint32_t flags) override {
    return text("host_start", "host_start(" + std::to_string(xid) + "," + std::to_string(mode) +
                                  "," + std::to_string(flags) + ")");
  }
  char* startAi(std::uint32_t xid, std::uint32_t ipv4, std::uint32_t flags) override {
    return text("host_start_ai", "host_start_ai(" + std::to_string(xid) + "," +
                                     std::to_string(ipv4) + "," + std::to_string(flags) + ")");
  }
  char* startMonitor(std::uint64_t key, std::uint32_t flags) override {
    return text("host_start_monitor",
                "host_start_monitor(" + std::to_string(key) + "," + std::to_string(flags) + ")");
  }
  char* direct(std::uint32_t ipv4) override {
    return text("host_direct", "host_direct(" + std::to_string(ipv4) + ")");
  }
  char* clipboard() override { return text("host_clipboard", "host_clipboard()"); }
  char* audio() override { return text("host_audio", "host_audio()"); }
  char* access(std::uint32_t arg) override {
    return text("host_access", "host_access(" + std::to_string(arg) + ")");
  }
  std::int32_t relayStatus() override {
    record("host_relay_status()");
    return relay_;
  }
  std::int32_t active() override {
    record("host_active()");
    return active_;
  }
  void stop() override {
    record("host_stop()");
    active_ = 0;
  }
  void freeReply(char* reply) override {
    record("host_free()");
    release(reply);
  }
  std::uint8_t* request(sharing::RequestEntry entry, std::int32_t mode, std::uint8_t* buffer,
                        std::size_t length) override {
    const std::string name(sharing::entryName(entry));
    record(name + "(" + std::to_string(mode) + ")");
    std::lock_guard lock(mutex_);
    if (mode == 0) {
      if (refuse_buffer_) return nullptr;
      auto& input = buffers_.emplace_back(length + 1, '\0');
      return reinterpret_cast<std::uint8_t*>(input.data());
    }
    if (mode == 1) {
      requests_.emplace_back(reinterpret_cast<char*>(buffer), length);
      return reinterpret_cast<std::uint8_t*>(next(name));
    }
    for (auto& input : buffers_) {
      if (reinterpret_cast<std::uint8_t*>(input.data()) == buffer) ++buffers_freed_;
    }
    releaseLocked(reinterpret_cast<char*>(buffer));
    return nullptr;
  }

 private:
  static void requireHostCode(const std::string& entry, const std::string& reply) {
    if (entry.rfind("host_", 0) != 0) return;
    const auto object = nlohmann::json::parse(reply, nullptr, false);
    if (!object.is_object() || object.value("ok", false) == true) return;
    const auto error = object.find("error");
    if (error == object.end() || !error->is_string()) return;
    for (const host::ShareError e : host::kShareErrors) {
      if (host::code(e) == error->get<std::string>()) return;
    }
    std::fprintf(stderr, "FakeHost: %s scripted with %s, a code the host never sends\n",
                 entry.c_str(), reply.c_str());
    std::abort();
  }
  void record(std::string call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  char* text(const std::string& entry, std::string call) {
    record(std::move(call));
    std::lock_guard lock(mutex_);
    return next(entry);
  }
  char* next(const std::string& entry) {
    std::optional<std::string> reply = std::string(R"({"ok":true})");
    if (auto standing = standing_.find(entry); standing != standing_.end())
      reply = standing->second;
    if (auto& q = queued_[entry]; !q.empty()) {
      reply = q.front();
      q.pop_front();
    }
    if (!reply) return nullptr;
    auto* copy = static_cast<char*>(std::malloc(reply->size() + 1));
    std::memcpy(copy, reply->c_str(), reply->size() + 1);
    live_.insert(copy);
    return copy;
  }
  void release(char* reply) {
    std::lock_guard lock(mutex_);
    releaseLocked(reply);
  }
  void releaseLocked(char* reply) {
    if (live_.erase(reply) == 0) {
      ++bad_frees_;
      return;
    }
    std::free(reply);
  }

  mutable std::mutex mutex_;
  std::map<std::string, std::deque<std::optional<std::string>>> queued_;
  std::map<std::string, std::string> standing_;
  std::set<std::string> missing_;
  std::vector<std::string> calls_;
  std::vector<std::string> requests_;
  std::deque<std::string> buffers_;
  std::set<char*> live_;
  int bad_frees_ = 0;
  int buffers_freed_ = 0;
  bool refuse_buffer_ = false;
  std::atomic<int> active_ = 1;
  std::atomic<int> relay_ = 0;
};

}  // namespace sharingtest
