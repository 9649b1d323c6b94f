#include "host/share_settings.h"

#include <arpa/inet.h>
#include <openssl/crypto.h>

#include <array>
#include <mutex>

#include "host/password_hash.h"
#include "host/private_file.h"
#include "json/reader.h"
#include "json/writer.h"

namespace host {

namespace {

constexpr std::string_view kFileName = "share-settings.json";
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr int kFileVersion = 1;

using Json = nlohmann::json;

bool onlyKeys(const Json& object, std::initializer_list<std::string_view> allowed) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (const std::string_view k : allowed) known = known || key == k;
    if (!known) return false;
  }
  return true;
}

std::optional<std::uint16_t> portOf(const Json& value) {
  if (!value.is_number_unsigned()) return std::nullopt;
  const auto port = value.get<std::uint64_t>();
  if (port < 1024 || port > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(port);
}

// An IPv4 address in its one dotted form ("10.0.0.2", no leading zeros).
bool dottedAddress(const std::string& text) {
  in_addr address{};
  char back[INET_ADDRSTRLEN];
  return ::inet_pton(AF_INET, text.c_str(), &address) == 1 &&
         ::inet_ntop(AF_INET, &address, back, sizeof back) != nullptr && text == back;
}

// {"ip","control","relay"} and "copyOut"/"lockControl" true, which only control allows.
bool validStartup(const Json& s) {
  if (!s.is_object() || !onlyKeys(s, {"ip", "control", "relay", "copyOut", "lockControl"})) {
    return false;
  }
  if (!s.contains("ip") || !s["ip"].is_string() || !dottedAddress(s["ip"].get<std::string>())) {
    return false;
  }
  if (!s.contains("control") || !s["control"].is_boolean()) return false;
  if (!s.contains("relay") || !s["relay"].is_boolean()) return false;
  for (const char* flag : {"copyOut", "lockControl"}) {
    if (s.contains(flag) && (s[flag] != true || s["control"] != true)) return false;
  }
  return true;
}

// The code point at the start of UTF-8 `text` and its length in bytes; nothing when the
// text does not start with a whole, well-formed one.
std::optional<char32_t> firstCodePoint(std::string_view text, std::size_t& size) {
  const auto lead = static_cast<unsigned char>(text[0]);
  size = lead < 0x80                   ? 1
         : lead >= 0xC2 && lead < 0xE0 ? 2
         : lead >= 0xE0 && lead < 0xF0 ? 3
         : lead >= 0xF0 && lead < 0xF5 ? 4
                                       : 0;
  if (size == 0 || size > text.size()) return std::nullopt;
  if (size == 1) return lead;
  char32_t c = lead & (0x7Fu >> size);
  for (std::size_t i = 1; i < size; ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if ((b & 0xC0u) != 0x80) return std::nullopt;
    c = c << 6 | (b & 0x3Fu);
  }
  static constexpr std::array<char32_t, 5> kLeast = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kLeast[size] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

bool whiteSpace(char32_t c) {
  static constexpr std::array<char32_t, 10> kOthers = {0x85,   0xA0,   0x1680, 0x2028, 0x2029,
                                                       0x202F, 0x205F, 0x3000, 0xFEFF, 0x20};
  if ((c >= 0x09 && c <= 0x0D) || (c >= 0x2000 && c <= 0x200A)) return true;
  for (const char32_t o : kOthers) {
    if (c == o) return true;
  }
  return false;
}

Json recordReply(const ShareSettings& s, const std::vector<std::string>& ips) {
  return Json{{"ok", true},
              {"port", s.port},
              {"autoPort", s.autoPort},
              {"fixed", s.passwordHash.has_value()},
              {"startup", s.startup ? *s.startup : Json(nullptr)},
              {"ips", ips}};
}

std::string failure(SettingsError e) {
  return json::write(Json{{"ok", false}, {"error", std::string(code(e))}});
}

std::string fileText(const ShareSettings& s) {
  Json file{{"version", kFileVersion}, {"port", s.port}, {"autoPort", s.autoPort}};
  if (s.startup) file["startup"] = *s.startup;
  if (s.passwordHash) file["password"] = *s.passwordHash;
  return json::write(file);
}

std::optional<ShareSettings> parseFile(std::string_view text) {
  const auto file = json::read_value(text);
  if (!file || !file->is_object() ||
      !onlyKeys(*file, {"version", "port", "autoPort", "startup", "password"}) ||
      file->value("version", Json()) != kFileVersion || !file->contains("port") ||
      !file->contains("autoPort") || !(*file)["autoPort"].is_boolean()) {
    return std::nullopt;
  }
  ShareSettings s;
  const auto port = portOf((*file)["port"]);
  if (!port) return std::nullopt;
  s.port = *port;
  s.autoPort = (*file)["autoPort"].get<bool>();
  if (file->contains("startup")) {
    if (!validStartup((*file)["startup"])) return std::nullopt;
    s.startup = (*file)["startup"];
  }
  if (file->contains("password")) {
    const Json& hash = (*file)["password"];
    if (!hash.is_string() || !wellFormedHash(hash.get<std::string>())) return std::nullopt;
    s.passwordHash = hash.get<std::string>();
  }
  return s;
}

// Overwrites a text that held a secret before it is freed.
void wipe(Json& value) {
  if (!value.is_string()) return;
  auto& text = value.get_ref<std::string&>();
  OPENSSL_cleanse(text.data(), text.size());
}

// Applies a checked save request to `s`.
result::Result<void, SettingsError> applySave(Json& request, ShareSettings& s) {
  if (!onlyKeys(request, {"op", "port", "autoPort", "startup", "password"}) ||
      !request.contains("port") || !request.contains("autoPort") ||
      !request["autoPort"].is_boolean()) {
    return SettingsError::invalid_request;
  }
  const auto port = portOf(request["port"]);
  if (!port) return SettingsError::invalid_port;
  std::optional<std::optional<Json>> startup;  // outer: given; inner: null drops it
  if (request.contains("startup")) {
    const Json& given = request["startup"];
    if (!given.is_null() && !validStartup(given)) return SettingsError::invalid_startup;
    startup = given.is_null() ? std::nullopt : std::optional<Json>(given);
  }
  std::optional<std::optional<std::string>> hash;
  if (request.contains("password")) {
    const Json& given = request["password"];
    if (!given.is_null() && !given.is_string()) return SettingsError::invalid_request;
    if (given.is_string()) {
      const auto& password = given.get_ref<const std::string&>();
      if (!acceptablePassword(password)) return SettingsError::invalid_password;
      auto made = hashPassword(password);
      if (!made) return SettingsError::share_settings;
      hash = std::move(made);
    } else {
      hash = std::optional<std::string>();
    }
  }
  s.port = *port;
  s.autoPort = request["autoPort"].get<bool>();
  if (startup) s.startup = *startup;
  if (hash) s.passwordHash = *hash;
  return {};
}

std::mutex& saveMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string_view code(SettingsError e) {
  switch (e) {
    case SettingsError::invalid_request:
      return "invalid_request";
    case SettingsError::invalid_port:
      return "invalid_port";
    case SettingsError::invalid_password:
      return "invalid_password";
    case SettingsError::invalid_startup:
      return "invalid_startup";
    case SettingsError::share_settings:
      return "share_settings";
  }
  return "share_settings";
}

bool acceptablePassword(std::string_view password) {
  std::size_t count = 0;
  char32_t first = 0, last = 0;
  for (std::size_t at = 0; at < password.size();) {
    std::size_t size = 0;
    const auto decoded = firstCodePoint(password.substr(at), size);
    if (!decoded || *decoded < 0x20 || *decoded == 0x7F) return false;
    const char32_t c = *decoded;
    if (count == 0) first = c;
    last = c;
    ++count;
    at += size;
  }
  return count >= 12 && count <= 128 && !whiteSpace(first) && !whiteSpace(last);
}

result::Result<ShareSettings, SettingsError> loadShareSettings(
    const std::optional<std::string>& folder) {
  if (!folder) return ShareSettings{};
  const auto read = readPrivateFile(*folder, kFileName, kMaxFileBytes);
  if (!read) return SettingsError::share_settings;
  if (!read.value()) return ShareSettings{};
  auto parsed = parseFile(*read.value());
  if (!parsed) return SettingsError::share_settings;
  return std::move(*parsed);
}

std::string answerSettingsRequest(std::string_view request,
                                  const std::optional<std::string>& folder,
                                  const std::vector<std::string>& ips) {
  // The request may carry a password: the reader leaves no copy of it behind.
  auto parsed = json::read_secret_value(request);
  if (!parsed || !parsed->is_object() || !parsed->contains("op") || !(*parsed)["op"].is_string()) {
    return failure(SettingsError::invalid_request);
  }
  Json& body = *parsed;
  struct Wipe {
    Json& body;
    ~Wipe() {
      if (body.contains("password")) wipe(body["password"]);
    }
  } wipe_password{body};
  const std::string op = body["op"].get<std::string>();
  if (op == "read") {
    if (body.size() != 1) return failure(SettingsError::invalid_request);
    const auto stored = loadShareSettings(folder);
    if (!stored) return failure(stored.error());
    return json::write(recordReply(stored.value(), ips));
  }
  if (op != "save") return failure(SettingsError::invalid_request);
  // One save at a time, so that two saves never lose each other's members.
  std::lock_guard lock(saveMutex());
  auto stored = loadShareSettings(folder);
  if (!stored) return failure(stored.error());
  ShareSettings& s = stored.value();
  if (const auto applied = applySave(body, s); !applied) return failure(applied.error());
  if (!folder || !replacePrivateFile(*folder, kFileName, fileText(s))) {
    return failure(SettingsError::share_settings);
  }
  return json::write(recordReply(s, ips));
}

bool rememberSharePort(const std::optional<std::string>& folder, std::uint16_t port) {
  if (!folder || port < 1024) return false;
  std::lock_guard lock(saveMutex());
  auto stored = loadShareSettings(folder);
  if (!stored) return false;
  stored.value().port = port;
  return replacePrivateFile(*folder, kFileName, fileText(stored.value())).ok();
}

}  // namespace host
