#include "host/tls_identity.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <span>
#include <string_view>

#include "digest/digest.h"
#include "host/private_file.h"

namespace host {

namespace {

constexpr long kDay = 24L * 60 * 60;
constexpr long kStoredDays = 3650;  // a kept certificate is pinned, not checked by a CA

using Made = result::Result<std::shared_ptr<const TlsIdentity>, IdentityError>;

// A self-signed X.509 v3 certificate on `key`, valid for `days` from an hour ago, or only
// in the past.
X509* makeCertificate(EVP_PKEY* key, long days, bool expired) {
  X509* cert = X509_new();
  if (cert == nullptr) return nullptr;
  std::uint64_t serial = 0;
  bool ok = X509_set_version(cert, X509_VERSION_3) == 1 &&
            RAND_bytes(reinterpret_cast<unsigned char*>(&serial), sizeof serial) == 1 &&
            ASN1_INTEGER_set_uint64(X509_get_serialNumber(cert), serial >> 1) == 1;
  const long notBefore = expired ? -2 * kDay : -3600;
  const long notAfter = expired ? -kDay : days * kDay;
  ok = ok && X509_gmtime_adj(X509_getm_notBefore(cert), notBefore) != nullptr &&
       X509_gmtime_adj(X509_getm_notAfter(cert), notAfter) != nullptr &&
       X509_set_pubkey(cert, key) == 1;
  X509_NAME* name = X509_get_subject_name(cert);
  ok = ok &&
       X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                  reinterpret_cast<const unsigned char*>("velmora"), -1, -1,
                                  0) == 1 &&
       X509_set_issuer_name(cert, name) == 1;
  if (ok) {
    X509_EXTENSION* ext =
        X509V3_EXT_conf_nid(nullptr, nullptr, NID_basic_constraints, "critical,CA:FALSE");
    ok = ext != nullptr && X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
  }
  ok = ok && X509_sign(cert, key, EVP_sha256()) > 0;
  if (!ok) {
    X509_free(cert);
    return nullptr;
  }
  return cert;
}

std::string pinOf(X509* cert) {
  unsigned char* der = nullptr;
  const int len = i2d_X509(cert, &der);
  if (len <= 0) return {};
  std::string pin = digest::to_hex(
      digest::sha256(std::span<const std::uint8_t>(der, static_cast<std::size_t>(len))));
  OPENSSL_free(der);
  return pin;
}

std::string pemOf(EVP_PKEY* key, X509* cert) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (bio == nullptr) return {};
  const bool ok = key != nullptr
                      ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                      : PEM_write_bio_X509(bio, cert);
  char* data = nullptr;
  const long len = BIO_get_mem_data(bio, &data);
  std::string text = ok && len > 0 ? std::string(data, static_cast<std::size_t>(len)) : "";
  OPENSSL_cleanse(data, static_cast<std::size_t>(len > 0 ? len : 0));
  BIO_free(bio);
  return text;
}

BIO* bioOf(const std::string& text) {
  return BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
}

constexpr std::size_t kMaxPemBytes = 64 * 1024;  // no key or certificate file is that large
constexpr std::string_view kKeyFile = "tls_key.pem";
constexpr std::string_view kCertFile = "tls_cert.pem";

// The pair in `folder`, when both files parse, belong together and are still valid; none
// (a null key) otherwise.
Made load(const std::string& folder) {
  auto keyRead = readPrivateFile(folder, kKeyFile, kMaxPemBytes);
  auto certRead = readPrivateFile(folder, kCertFile, kMaxPemBytes);
  std::string keyText = keyRead && keyRead.value() ? std::move(*keyRead.value()) : "";
  const std::string certText = certRead && certRead.value() ? *certRead.value() : "";
  EVP_PKEY* key = nullptr;
  X509* cert = nullptr;
  if (!keyText.empty() && !certText.empty()) {
    BIO* k = bioOf(keyText);
    BIO* c = bioOf(certText);
    key = k != nullptr ? PEM_read_bio_PrivateKey(k, nullptr, nullptr, nullptr) : nullptr;
    cert = c != nullptr ? PEM_read_bio_X509(c, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(k);
    BIO_free(c);
  }
  OPENSSL_cleanse(keyText.data(), keyText.size());
  if (key != nullptr && cert != nullptr &&
      (X509_check_private_key(cert, key) != 1 ||
       X509_cmp_current_time(X509_get0_notAfter(cert)) <= 0)) {
    EVP_PKEY_free(key);
    key = nullptr;
  }
  return TlsIdentity::adopt(key, cert);
}

}  // namespace

TlsIdentity::~TlsIdentity() {
  X509_free(cert_);
  EVP_PKEY_free(key_);
}

Made TlsIdentity::adopt(EVP_PKEY* key, X509* cert) {
  std::string pin = key != nullptr && cert != nullptr ? pinOf(cert) : "";
  if (pin.empty()) {
    EVP_PKEY_free(key);
    X509_free(cert);
    return IdentityError::make_failed;
  }
  return std::shared_ptr<const TlsIdentity>(new TlsIdentity(key, cert, std::move(pin)));
}

Made TlsIdentity::fresh(bool expired) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) return IdentityError::make_failed;
  return TlsIdentity::adopt(key, makeCertificate(key, 30, expired));
}

Made TlsIdentity::stored(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return IdentityError::no_folder;
  if (Made kept = load(folder); kept) return kept;

  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) return IdentityError::make_failed;
  X509* cert = makeCertificate(key, kStoredDays, false);
  Made made = TlsIdentity::adopt(key, cert);
  if (!made) return made;
  std::string keyText = pemOf(made.value()->key(), nullptr);
  const std::string certText = pemOf(nullptr, made.value()->certificate());
  const bool written = !keyText.empty() && !certText.empty() &&
                       replacePrivateFile(folder, kKeyFile, keyText) &&
                       replacePrivateFile(folder, kCertFile, certText);
  OPENSSL_cleanse(keyText.data(), keyText.size());
  if (!written) return IdentityError::write_failed;
  return made;
}

}  // namespace host
