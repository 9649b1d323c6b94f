// Reading the host library's text replies.
//
// A host entry returns a NUL-terminated UTF-8 JSON object: {"ok":true,...} or one with
// "error" holding a lower_snake_case code. result() turns a reply into its object or a
// HostFailure, and hands the reply back to the library exactly once.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "app/sharing/host_entries.h"
#include "result/result.h"

namespace sharing {

// Why a host call failed.
//   load:    the library or one of its entries is missing (HostLoadError); `code` names
//            what is missing. No reply existed, nothing was freed.
//   host:    the host refused (HostError); `code` is its code, or "host_error" when the
//            entry returned nothing or a failed reply without an "error" text, "invalid"
//            when a request entry gave no input buffer, "transfer" when it gave no reply.
//   format:  the reply was not UTF-8, not JSON, not an object, or held a key of the wrong
//            type; `code` says which.
//   address: an address text that is no IP address.
struct HostFailure {
  enum class Kind { load, host, format, address };
  Kind kind = Kind::host;
  std::string code = "host_error";

  static HostFailure load(std::string missing) { return {Kind::load, std::move(missing)}; }
  static HostFailure host(std::string code) { return {Kind::host, std::move(code)}; }
  static HostFailure format(std::string what) { return {Kind::format, std::move(what)}; }
  static HostFailure address(std::string text) { return {Kind::address, std::move(text)}; }

  bool isHost(const char* c) const { return kind == Kind::host && code == c; }
  bool operator==(const HostFailure&) const = default;
};

template <class T>
using HostResult = result::Result<T, HostFailure>;
using HostStatus = result::Result<void, HostFailure>;

// Reads one host reply (see the header comment). A null reply fails with "host_error" and
// frees nothing; otherwise the reply is freed through `entries` once, on success and on
// every failure, before this returns. Fails unless "ok" is exactly true.
HostResult<nlohmann::json> result(HostEntries& entries, char* reply);

// Strict UTF-8 text parsed as one JSON object (no freeing); shared by the request entries.
HostResult<nlohmann::json> parseReplyObject(const char* text);

// A load failure unless the entry `name` can be called.
HostStatus need(HostEntries& entries, std::string_view name);

}  // namespace sharing
