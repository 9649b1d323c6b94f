#include "host/lan_access.h"

#include <openssl/crypto.h>
#include <nlohmann/json.hpp>

#include "json/writer.h"

namespace host {

bool accessArgument(std::uint32_t arg) {
  return arg == kAccessQuery || arg == 0 || (arg >= 100000000 && arg <= 999999999);
}

std::string accessReply(const AccessState& state) {
  nlohmann::json reply = {
      {"ok", true},           {"address", state.address},     {"fingerprint", state.fingerprint},
      {"fixed", state.fixed}, {"remaining", state.remaining}, {"viewers", state.viewers}};
  if (state.password) reply["password"] = *state.password;
  std::string text = json::write(reply);
  if (state.password) {
    std::string& kept = reply["password"].get_ref<std::string&>();
    OPENSSL_cleanse(kept.data(), kept.size());
  }
  return text;
}

std::string dottedAddress(std::uint32_t ipv4) {
  return std::to_string(ipv4 >> 24) + "." + std::to_string((ipv4 >> 16) & 255) + "." +
         std::to_string((ipv4 >> 8) & 255) + "." + std::to_string(ipv4 & 255);
}

}  // namespace host
