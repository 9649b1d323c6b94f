// Shared test data of the access views: an access state as a LAN share's issue returns it.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace sharing::fixtures {

inline const nlohmann::json kIssued = {{"address", "192.168.1.5:21118"},
                                       {"fingerprint", "1a2b3c4d5e6f7a8b" + std::string(48, '0')},
                                       {"password", "abcd1234efgh"},
                                       {"remaining", 600},
                                       {"viewers", 0},
                                       {"fixed", false}};

}  // namespace sharing::fixtures
