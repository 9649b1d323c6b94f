// The key and certificate a TLS server of the sharing side presents, and its pin (the
// lower-case hex SHA-256 of the certificate's DER bytes, which invitations carry).
//
// fresh() makes a new self-signed pair in memory (the synthetic hosts, one per start);
// stored() keeps one pair in a folder, made on first use and read back afterwards, so an
// invitation's pin stays the same across restarts. The files are written with mode 0600
// (replaced atomically) in a folder of mode 0700. Immutable once made; shared by
// every server that presents it. The folder is the host library's data folder
// (libraryDataFolder in host/private_file.h).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "result/result.h"

using EVP_PKEY = struct evp_pkey_st;
using X509 = struct x509_st;

namespace host {

enum class IdentityError : std::uint8_t {
  no_folder,     // no data folder, or it cannot be made
  make_failed,   // the key or certificate could not be made
  write_failed,  // the files could not be written
};

class TlsIdentity {
 public:
  // Self-signed, valid from an hour ago; `expired` makes one valid only in the past.
  static result::Result<std::shared_ptr<const TlsIdentity>, IdentityError> fresh(
      bool expired = false);
  // The pair kept in `folder` (made when missing, unreadable, mismatched or expired).
  static result::Result<std::shared_ptr<const TlsIdentity>, IdentityError> stored(
      const std::string& folder);

  // Takes `key` and `cert` (either may be null; both are freed on failure).
  static result::Result<std::shared_ptr<const TlsIdentity>, IdentityError> adopt(EVP_PKEY* key,
                                                                                 X509* cert);

  ~TlsIdentity();
  TlsIdentity(const TlsIdentity&) = delete;
  TlsIdentity& operator=(const TlsIdentity&) = delete;

  EVP_PKEY* key() const { return key_; }
  X509* certificate() const { return cert_; }
  const std::string& pin() const { return pin_; }

 private:
  TlsIdentity(EVP_PKEY* key, X509* cert, std::string pin)
      : key_(key), cert_(cert), pin_(std::move(pin)) {}
  EVP_PKEY* key_;
  X509* cert_;
  std::string pin_;
};

}  // namespace host
