// Reading the host library's text replies.
//
// A host entry returns a NUL-terminated UTF-8 JSON object: {"ok":true,...} or one with
// "error" holding a lower_snake_case code. result() turns a reply into its object or a
// HostFailure, and hands the reply back to the library exactly once.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/sharing/host_code.h"
#include "app/sharing/host_entries.h"
#include "result/result.h"

namespace sharing {

// Why a host call failed.
//   load:    the library or one of its entries is missing (HostLoadError); `detail` names
//            what is missing. No reply existed, nothing was freed.
//   host:    the host refused (HostError); `code` is its code, host_error when the entry
//            returned nothing or a failed reply without an "error" text, invalid when a
//            request entry gave no input buffer, transfer when it gave no reply. A code
//            this side does not know is `other`, its text kept in `detail`.
//   format:  the reply was not UTF-8, not JSON, not an object, or held a key of the wrong
//            type; `detail` says which.
//   address: an address text that is no IP address (`detail`).
struct HostFailure {
  enum class Kind { load, host, format, address };
  Kind kind = Kind::host;
  HostCode code = HostCode::host_error;  // only for host
  std::string detail;

  static HostFailure load(std::string missing) {
    return {Kind::load, HostCode::other, std::move(missing)};
  }
  static HostFailure host(HostCode code) { return {Kind::host, code, {}}; }
  // A failed reply's "error" text.
  static HostFailure refused(std::string_view text) {
    const HostCode code = hostCode(text);
    return {Kind::host, code, code == HostCode::other ? std::string(text) : std::string()};
  }
  static HostFailure format(std::string what) {
    return {Kind::format, HostCode::other, std::move(what)};
  }
  static HostFailure address(std::string text) {
    return {Kind::address, HostCode::other, std::move(text)};
  }

  bool isHost(HostCode c) const { return kind == Kind::host && code == c; }
  // The failure as one short text, for diagnostics: the code, or what `detail` holds.
  std::string text() const {
    if (kind == Kind::host && code != HostCode::other) return std::string(codeText(code));
    return detail;
  }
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
