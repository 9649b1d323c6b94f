#include "host/tls_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rand.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <span>

#include "digest/digest.h"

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

std::string readFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return {};
  std::string text;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<std::size_t>(n));
    if (text.size() > 64 * 1024) break;  // no key file is that large
  }
  ::fchmod(fd, 0600);  // a copy left readable by others is tightened
  ::close(fd);
  return text;
}

// Writes `text` to `path` through a temporary file of mode 0600, synced and renamed.
bool writeFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  ::unlink(temp.c_str());
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, 0600) == 0;
  for (std::size_t done = 0; ok && done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) ok = false;
    done += n > 0 ? static_cast<std::size_t>(n) : 0;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = ::close(fd) == 0 && ok;
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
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

// The pair in the folder, when both files parse, belong together and are still valid.
Made load(const std::string& keyPath, const std::string& certPath) {
  std::string keyText = readFile(keyPath);
  const std::string certText = readFile(certPath);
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
  std::error_code failed;
  std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), failed);
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return IdentityError::no_folder;
  const std::string keyPath = folder + "/tls_key.pem";
  const std::string certPath = folder + "/tls_cert.pem";
  if (Made kept = load(keyPath, certPath); kept) return kept;

  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (key == nullptr) return IdentityError::make_failed;
  X509* cert = makeCertificate(key, kStoredDays, false);
  Made made = TlsIdentity::adopt(key, cert);
  if (!made) return made;
  std::string keyText = pemOf(made.value()->key(), nullptr);
  const bool written = !keyText.empty() && writeFile(keyPath, keyText) &&
                       writeFile(certPath, pemOf(nullptr, made.value()->certificate()));
  OPENSSL_cleanse(keyText.data(), keyText.size());
  if (!written) return IdentityError::write_failed;
  return made;
}

std::string dataFolder() {
  const auto value = [](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr ? v : "");
  };
  std::string base = value("LOCALAPPDATA");
  if (base.empty() || base.front() != '/') base = value("XDG_DATA_HOME");
  if (base.empty() || base.front() != '/') {
    const std::string home = value("HOME");
    if (home.empty() || home.front() != '/') return {};
    base = home + "/.local/share";
  }
  return base + "/velmora";
}

}  // namespace host
