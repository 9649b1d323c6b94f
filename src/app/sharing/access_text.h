// Reading the access state's members for display (texts as QString, integers), shared by
// the dialog "ID 与密码" and the home page's access panel.
#pragma once

#include <cstdint>
#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

namespace sharing {

// The text member `key` of an access state; none when absent or not a text.
std::optional<QString> accessText(const nlohmann::json& access, const char* key);
// The integer member `key`; none when absent or not an integer.
std::optional<std::int64_t> accessInteger(const nlohmann::json& access, const char* key);

// Overwrites an access state's "password" text in place (it stays, as zero bytes).
void wipeAccessPassword(nlohmann::json& access);

// `text` without any space, as the copy buttons put it on the clipboard.
QString withoutSpaces(QString text);

}  // namespace sharing
