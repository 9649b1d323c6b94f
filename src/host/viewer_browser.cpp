// The browser side of a LAN share's listener: HTTP/1.1 over the same TLS port, the page's
// files at fixed paths and frames by POST /frame (viewer_server.h says the rules).
#include <openssl/crypto.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/http_request.h"
#include "host/http_response.h"
#include "host/same_secret.h"
#include "host/viewer_requests.h"
#include "host/viewer_server.h"
#include "host/viewer_slot.h"
#include "protocol/limits.h"

namespace host {
namespace {

constexpr std::string_view kFramePath = "/frame";
constexpr std::string_view kJson = "application/json";

// The page's paths (GET), in the assets' order, then the frame route (POST) last.
std::vector<HttpRoute> routesOf(const WebAssets& web) {
  std::vector<HttpRoute> routes;
  for (const WebAsset& asset : web.assets()) routes.push_back({HttpMethod::get, asset.path});
  routes.push_back({HttpMethod::post, kFramePath});
  return routes;
}

bool send(net::Channel& channel, std::string_view bytes) {
  return channel.write_all({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()})
      .ok();
}

ServedConnection::Deadline after(std::chrono::milliseconds wait) {
  return std::chrono::steady_clock::now() + wait;
}

// A refusal that ends the connection, with a short error object as its body when `error`
// is given. What the client still sends is read and dropped for a moment (at most 64 KiB
// or one second, until it is quiet for a moment), so that closing on unread bytes does not reset
// the connection before the client has read the refusal.
void refuse(ServedConnection& channel, int status, std::string_view error = {}) {
  const std::string body =
      error.empty() ? std::string() : R"({"error":")" + std::string(error) + R"(","ok":false})";
  if (!send(channel,
            httpResponse(status, error.empty() ? std::string_view() : kJson, body, true))) {
    return;
  }
  const auto end = after(std::chrono::seconds(1));
  std::array<std::uint8_t, 4096> dropped{};
  for (std::size_t total = 0; total < 64 * 1024;) {
    // Until the client has been quiet for a fifth of a second.
    channel.read_deadline(std::min(end, after(std::chrono::milliseconds(200))));
    const net::Result<std::size_t> read = channel.read(dropped);
    if (!read || read.value() == 0) break;
    total += read.value();
  }
  OPENSSL_cleanse(dropped.data(), dropped.size());
}

// A short error object in place of a frame; the session goes on unless `close`.
bool shortError(ServedConnection& channel, std::string_view error, bool close) {
  const std::string body = R"({"error":")" + std::string(error) + R"(","ok":false})";
  return send(channel, httpResponse(200, kJson, body, close));
}

// Reads until `reader` holds a whole request (or refused one), keeping bytes of a next
// request in `ahead`. False when the stream ended or the deadline passed before that; a
// request cut off by the deadline is answered 408 first.
bool readRequest(ServedConnection& channel, HttpRequestReader& reader, std::string& ahead,
                 std::array<std::uint8_t, 4096>& buffer) {
  bool started = false;
  for (;;) {
    if (!ahead.empty()) {
      started = true;
      const std::size_t used = reader.feed(ahead);
      ahead.erase(0, used);
      if (reader.phase() != HttpRequestReader::Phase::reading) return true;
    }
    const net::Result<std::size_t> read = channel.read(buffer);
    if (!read) {
      if (started && read.error().kind == net::ErrorKind::timed_out) {
        refuse(channel, 408);
      }
      return false;
    }
    if (read.value() == 0) return false;  // the browser closed (or half-closed) its side
    ahead.assign(reinterpret_cast<const char*>(buffer.data()), read.value());
  }
}

}  // namespace

void ViewerServer::serveBrowser(ServedConnection& channel) {
  const WebAssets& web = *options_.web;
  const std::vector<HttpRoute> routes = routesOf(web);
  const std::size_t frameRoute = routes.size() - 1;
  HttpRequestReader reader(routes, protocol::kMaxViewerRequestBytes);
  std::string ahead;
  std::array<std::uint8_t, 4096> buffer{};
  // The places of a browser viewer, taken at its first authorised frame request.
  std::optional<ViewerSlot> connection;
  std::optional<ViewerSlot> slot;
  FrameWriter writer;
  Captured picture;
  std::string reply;
  for (;;) {
    // Until it holds a viewer's place the connection keeps the deadline it was given at
    // its handshake, however many pages it asks for.
    if (slot) channel.read_deadline(after(options_.browserIdle));
    const bool whole = readRequest(channel, reader, ahead, buffer);
    OPENSSL_cleanse(buffer.data(), buffer.size());
    if (!whole) return;
    if (reader.phase() == HttpRequestReader::Phase::refused) {
      refuse(channel, httpStatusOf(reader.refusal()));
      return;
    }
    const HttpRequest& request = reader.request();
    if (request.route != frameRoute) {
      const WebAsset& asset = web.assets()[request.route];
      if (!asset.present) {
        refuse(channel, 404);
        return;
      }
      if (!send(channel, httpResponseHead(200, asset.type, asset.body.size(), request.close)) ||
          !send(channel, asset.body) || request.close) {
        return;
      }
      reader.next();
      continue;
    }
    if (!sameSecret(request.token, options_.token)) {
      refuse(channel, 401, "unauthorized");
      return;
    }
    std::optional<std::uint64_t> base;
    if (!requests::check_http_body(request.body, base).empty()) {
      refuse(channel, 400, "invalid_request");
      return;
    }
    if (!slot) {
      connection.emplace(connections_, 2 * options_.maxViewers);
      slot.emplace(viewers_, options_.maxViewers);
      if (!connection->taken() || !slot->taken()) {
        shortError(channel, "busy", true);
        return;
      }
      channel.settle();
    }
    const bool close = request.close;
    reader.next();
    CaptureFailure failure;
    {
      std::lock_guard<std::mutex> lock(captureMutex_);
      failure = source_.capture(picture);
    }
    if (failure != CaptureFailure::none) {
      if (!shortError(channel, code(failure), close) || close) return;
      continue;
    }
    FrameSide side = picture.side;
    if (picture.desktop) side.extra = R"("desktop":true)";
    if (!writer.write(picture.picture(), base, side, reply)) {
      if (!shortError(channel, "capture_failed", close) || close) return;
      continue;
    }
    if (!send(channel, httpResponseHead(200, kJson, reply.size(), close)) ||
        !send(channel, reply) || close) {
      return;
    }
  }
}

}  // namespace host
