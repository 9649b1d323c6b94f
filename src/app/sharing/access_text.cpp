#include "app/sharing/access_text.h"

#include <string.h>  // explicit_bzero

#include <limits>

namespace sharing {

std::optional<QString> accessText(const nlohmann::json& access, const char* key) {
  if (!access.is_object()) return std::nullopt;
  const auto it = access.find(key);
  if (it == access.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get_ref<const std::string&>());
}

std::optional<std::int64_t> accessInteger(const nlohmann::json& access, const char* key) {
  if (!access.is_object()) return std::nullopt;
  const auto it = access.find(key);
  if (it == access.end()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto v = it->get<std::uint64_t>();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(v);
  }
  if (it->is_number_integer()) return it->get<std::int64_t>();
  return std::nullopt;
}

void wipeAccessPassword(nlohmann::json& access) {
  if (!access.is_object()) return;
  const auto it = access.find("password");
  if (it == access.end() || !it->is_string()) return;
  auto& text = it->get_ref<std::string&>();
  if (!text.empty()) explicit_bzero(text.data(), text.size());
}

QString withoutSpaces(QString text) { return text.remove(u' '); }

}  // namespace sharing
