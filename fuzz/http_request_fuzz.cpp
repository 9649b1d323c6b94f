// Fuzzes the browser side's request reader: the input is the bytes of one connection, fed
// in pieces whose sizes the first byte picks, request after request as the server would.
// The reader must never consume more than it is given, never hold a head above its limit,
// and judge the same bytes alike however they are split.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "host/http_request.h"
#include "protocol/limits.h"

namespace {

const std::vector<host::HttpRoute> kRoutes = {{host::HttpMethod::get, "/"},
                                              {host::HttpMethod::get, "/viewer.js"},
                                              {host::HttpMethod::post, "/frame"}};

struct Outcome {
  std::vector<int> statuses;
  std::vector<std::size_t> bodies;
};

Outcome readAll(std::string_view bytes, std::size_t piece) {
  Outcome out;
  host::HttpRequestReader reader(kRoutes, protocol::kMaxViewerRequestBytes);
  while (!bytes.empty()) {
    const std::string_view part = bytes.substr(0, piece);
    const std::size_t used = reader.feed(part);
    if (used > part.size()) std::abort();
    bytes.remove_prefix(used);
    switch (reader.phase()) {
      case host::HttpRequestReader::Phase::reading:
        if (used == 0) std::abort();  // a reading reader takes every byte it is offered
        break;
      case host::HttpRequestReader::Phase::complete:
        if (reader.request().route >= kRoutes.size()) std::abort();
        out.statuses.push_back(200);
        out.bodies.push_back(reader.request().body.size());
        reader.next();
        break;
      case host::HttpRequestReader::Phase::refused:
        out.statuses.push_back(host::httpStatusOf(reader.refusal()));
        return out;  // the server closes the connection after a refusal
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  const Outcome whole = readAll(bytes, bytes.size() + 1);
  const Outcome split = readAll(bytes, piece);
  if (whole.statuses != split.statuses || whole.bodies != split.bodies) std::abort();
  return 0;
}
