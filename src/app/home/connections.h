// Connections: the recently viewed sharing PCs. The keys of the last six PCs that showed
// an image, most recent first, are kept in "<local data>/.velmora/hosts.json" (a compact
// JSON array of texts, nothing else); the invitation that reached each PC is kept for this
// run only, in memory, and never written anywhere.
//
// A key is a device ID, "a.b.c.d:port" (canonical address, port 1-65535 in plain
// decimal), or an old bare address, which is still read and shown but never created.
//
// File failures are absorbed: a missing, oversized (over 4096 bytes) or damaged file
// reads as an empty list and is left as it is; a failed save keeps the list in memory
// and the next change tries again. Saves replace the file atomically. UI thread only.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QString>
#include <QStringList>

namespace home {

class Connections {
 public:
  static constexpr int kMaxKeys = 6;
  static constexpr std::size_t kMaxFileBytes = 4096;

  // Bound to the hosts file of the local data folder, or to none (memory only).
  static Connections local();
  // Bound to `file`, or to none.
  explicit Connections(std::optional<std::string> file = std::nullopt);

  // Fills the keys from the file (see above).
  void load();
  // The key an invitation is saved under: a relay invitation's device ID, or the address
  // and port of a direct TLS invitation; none for every other text.
  static std::optional<QString> keyFor(const QString& invitation);
  // True for the three key forms.
  static bool validEntry(const QString& text);

  // Moves the invitation's key to the front (dropping the old bare-address key of the
  // same address), keeps the invitation for this run, trims to six, saves.
  void remember(const QString& invitation);
  // Removes the key and its invitation, saves.
  void forget(const QString& key);
  // Drops the kept invitation of the invitation's key; the key stays; nothing is saved.
  void expire(const QString& invitation);
  std::optional<QString> invite(const QString& key) const;
  QStringList hosts() const { return keys_; }
  const std::optional<std::string>& file() const { return file_; }

 private:
  void save();

  std::optional<std::string> file_;
  QStringList keys_;
  std::map<QString, QString> invites_;
};

}  // namespace home
