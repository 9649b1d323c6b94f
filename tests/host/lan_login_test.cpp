// Logging in to a LAN share through the viewer's own client: the fingerprint probe, the
// password login that gives the invitation, and viewing with it; refusals over the wire;
// the viewer limit; host_access's forms and the LAN port from the share settings.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <regex>

#include <nlohmann/json.hpp>

#include "app/net/endpoint.h"
#include "app/net/password_login.h"
#include "app/net/test_hosts.h"
#include "app/viewer/client.h"
#include "host/lan_access.h"
#include "host/local_share.h"
#include "host/password_hash.h"
#include "host/private_file.h"
#include "host/share_settings.h"
#include "host/viewer_server.h"
#include "support/temp_folder.h"

namespace {

using connection::ErrorCode;

// A 48 x 32 picture: each pixel's red is its column, green its row.
class Stripes final : public host::FrameSource {
 public:
  host::CaptureFailure capture(host::Captured& out) override {
    out.width = 48;
    out.height = 32;
    out.rgb.assign(std::size_t{48} * 32 * 3, 200);
    for (std::uint32_t i = 0; i < 48 * 32; ++i) {
      out.rgb[i * 3] = static_cast<std::uint8_t>(i % 48);
      out.rgb[i * 3 + 1] = static_cast<std::uint8_t>(i / 48);
    }
    out.side = {9, "Stripes", 0, 0, "[]", {}};
    return host::CaptureFailure::none;
  }
  bool gone() override { return false; }
};

QString q(const std::string& s) { return QString::fromStdString(s); }

std::unique_ptr<viewer::OrvixClient> viewerOf(const QString& uri) {
  testhost::ensureApp();
  ::setenv("ORVIX_LIB", ORVIX_WEB_PATH, 1);
  connection::setEndpoint(uri);
  return std::make_unique<viewer::OrvixClient>();
}

// One frame of the stripes; the error's code when that fails.
std::optional<ErrorCode> viewFails(viewer::OrvixClient& client) {
  auto frame = testhost::run(client.next());
  if (!frame.ok()) return frame.error().code;
  EXPECT_EQ(frame->image.width(), 48);
  EXPECT_EQ(frame->image.pixel(47, 31), qRgb(47, 31, 200));
  return std::nullopt;
}

QString login(const std::string& target, const std::string& pin, const std::string& password) {
  auto result = testhost::run(connection::passwordLogin(q(target), q(pin), q(password)));
  if (result.ok()) return result.value();
  return result.error().isState(ErrorCode::bad_password)   ? "bad_password"
         : result.error().isState(ErrorCode::rate_limited) ? "rate_limited"
                                                           : q(result.error().text());
}

struct Listening {
  Listening() {
    testhost::ensureApp();
    token = host::newToken();
    server = host::ViewerServer::start({.token = token, .secure = true, .login = gate}, source);
    target = "127.0.0.1:" + std::to_string(server->port());
  }
  std::optional<std::string> fixed;
  std::shared_ptr<host::LoginGate> gate =
      std::make_shared<host::LoginGate>([this] { return fixed; });
  Stripes source;
  std::string token;
  std::unique_ptr<host::ViewerServer> server;
  std::string target;
};

TEST(LanLogin, OneTimePasswordGivesTheInvitationOnce) {
  Listening share;
  ASSERT_TRUE(share.server);
  auto probed = testhost::run(connection::probeFingerprint(q(share.target)));
  ASSERT_TRUE(probed.ok()) << probed.error().text();
  const std::string pin = probed.value().toStdString();
  EXPECT_EQ(pin, share.server->pin());

  const auto password = share.gate->issue();
  ASSERT_TRUE(password);
  EXPECT_EQ(login(share.target, pin, "999999999999"), "bad_password");
  const QString invitation = login(share.target, pin, *password);
  EXPECT_EQ(invitation, q("orvix+tls://" + share.target + "#" + pin + "." + share.token));
  auto viewer = viewerOf(invitation);
  EXPECT_EQ(viewFails(*viewer), std::nullopt);
  EXPECT_EQ(login(share.target, pin, *password), "bad_password");  // used up

  // A login without a password the share knows gets no token in any form.
  share.fixed = host::hashPassword("correct horse battery");
  EXPECT_EQ(login(share.target, pin, "correct horse battery"), invitation);
  for (int i = 0; i < host::LoginGate::kWrongBeforeLimit; ++i) {
    EXPECT_EQ(login(share.target, pin, "guess " + std::to_string(i)), "bad_password");
  }
  EXPECT_EQ(login(share.target, pin, "correct horse battery"), "rate_limited");
}

TEST(LanLogin, AFifthViewerIsRefused) {
  Listening share;
  ASSERT_TRUE(share.server);
  const QString invitation =
      q("orvix+tls://" + share.target + "#" + share.server->pin() + "." + share.token);
  std::vector<std::unique_ptr<viewer::OrvixClient>> viewers;
  for (int i = 0; i < 4; ++i) {
    viewers.push_back(viewerOf(invitation));
    EXPECT_EQ(viewFails(*viewers.back()), std::nullopt) << i;
  }
  EXPECT_EQ(share.server->viewers(), 4);
  auto fifth = viewerOf(invitation);
  EXPECT_EQ(viewFails(*fifth), ErrorCode::busy);
}

// A temporary data folder, so the kept certificate and the settings stay in it.
struct DataHome {
  DataHome() {
    testhost::ensureApp();
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    ::unsetenv("LOCALAPPDATA");
  }
  ~DataHome() {
    host::LocalShare::instance().stop();
    ::unsetenv("XDG_DATA_HOME");
  }
  void save(const nlohmann::json& request) const {
    const auto reply = nlohmann::json::parse(
        host::answerSettingsRequest(request.dump(), host::libraryDataFolder(), {}));
    ASSERT_EQ(reply["ok"], true) << reply.dump();
  }
  test_support::TempFolder folder;
};

std::uint16_t portOf(const std::string& uri) {
  std::smatch parts;
  if (!std::regex_search(uri, parts, std::regex(":([0-9]+)#"))) return 0;
  return static_cast<std::uint16_t>(std::stoi(parts[1]));
}

TEST(LanAccess, ThreeFormsOfHostAccess) {
  DataHome home;
  auto& share = host::LocalShare::instance();
  ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
  EXPECT_EQ(share.access(host::kAccessQuery).error(), host::ShareError::not_sharing);
  auto uri = share.direct(host::TcpListener::kLoopback);
  ASSERT_TRUE(uri.ok()) << host::code(uri.error());
  const std::string target = "127.0.0.1:" + std::to_string(portOf(uri.value()));

  auto query = share.access(host::kAccessQuery);
  ASSERT_TRUE(query.ok());
  EXPECT_EQ(query.value().address, target);
  EXPECT_NE(uri.value().find("#" + query.value().fingerprint + "."), std::string::npos);
  EXPECT_FALSE(query.value().password);
  EXPECT_EQ(query.value().remaining, 0);
  EXPECT_FALSE(query.value().fixed);

  auto issued = share.access(0);
  ASSERT_TRUE(issued.ok());
  ASSERT_TRUE(issued.value().password);
  EXPECT_EQ(issued.value().remaining, 600);
  const std::string pin = issued.value().fingerprint;
  // The address shown is the one a peer types to log in.
  EXPECT_EQ(login(issued.value().address, pin, *issued.value().password), q(uri.value()));
  auto viewer = viewerOf(q(uri.value()));
  EXPECT_EQ(viewFails(*viewer), std::nullopt);
  query = share.access(host::kAccessQuery);
  EXPECT_EQ(query.value().remaining, 0);
  EXPECT_EQ(query.value().viewers, 1);

  // The reply: keys in order, the password only in the answer to an issue.
  const auto reply = nlohmann::json::parse(host::accessReply(query.value()));
  EXPECT_EQ(reply,
            nlohmann::json::parse(R"({"address":")" + target + R"(","fingerprint":")" + pin +
                                  R"(","fixed":false,"ok":true,"remaining":0,"viewers":1})"));
  EXPECT_TRUE(nlohmann::json::parse(host::accessReply(issued.value())).contains("password"));

  // The device-ID form: a new password; no relay is registered.
  auto relayed = share.access(123456789);
  ASSERT_TRUE(relayed.ok());
  EXPECT_NE(relayed.value().password, issued.value().password);
  EXPECT_EQ(share.relayStatus(), 0);
  for (const std::uint32_t bad : {1u, 99999999u, 1000000000u, 0xFFFFFFFEu}) {
    EXPECT_EQ(share.access(bad).error(), host::ShareError::host_error) << bad;
  }

  // The fixed password, saved during the share, counts from the next login.
  home.save(
      {{"op", "save"}, {"port", 21118}, {"autoPort", true}, {"password", "a fixed password"}});
  EXPECT_TRUE(share.access(host::kAccessQuery).value().fixed);
  EXPECT_EQ(login(target, pin, "a fixed password"), q(uri.value()));

  share.stop();
  EXPECT_EQ(share.access(host::kAccessQuery).error(), host::ShareError::not_sharing);
  EXPECT_FALSE(login(target, pin, *relayed.value().password).startsWith("orvix+tls://"));
}

// A port nobody listens on now.
std::uint16_t freePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof sa;
  ::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
  ::close(fd);
  return ntohs(sa.sin_port);
}

TEST(LanAccess, TheSettingsPortOrAFreeOne) {
  DataHome home;
  auto& share = host::LocalShare::instance();
  const std::uint16_t port = freePort();
  home.save({{"op", "save"}, {"port", port}, {"autoPort", false}});
  ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
  auto uri = share.direct(host::TcpListener::kLoopback);
  ASSERT_TRUE(uri.ok()) << host::code(uri.error());
  EXPECT_EQ(portOf(uri.value()), port);
  const auto issued = share.access(0);
  ASSERT_TRUE(issued.ok());
  EXPECT_EQ(issued.value().address, "127.0.0.1:" + std::to_string(port));
  EXPECT_EQ(login(issued.value().address, issued.value().fingerprint, *issued.value().password),
            q(uri.value()));

  // Taken by another program.
  share.stop();
  auto other =
      host::TcpListener::start([](host::TcpConnection&) {}, host::TcpListener::kLoopback, port);
  ASSERT_TRUE(other);
  ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
  EXPECT_EQ(share.direct(host::TcpListener::kLoopback).error(), host::ShareError::port_in_use);

  // In automatic mode a free one, which the settings keep.
  home.save({{"op", "save"}, {"port", port}, {"autoPort", true}});
  uri = share.direct(host::TcpListener::kLoopback);
  ASSERT_TRUE(uri.ok()) << host::code(uri.error());
  const std::uint16_t chosen = portOf(uri.value());
  EXPECT_NE(chosen, port);
  EXPECT_EQ(host::loadShareSettings(host::libraryDataFolder()).value().port, chosen);
  EXPECT_EQ(share.access(host::kAccessQuery).value().address,
            "127.0.0.1:" + std::to_string(chosen));
}

TEST(LanAccess, ARestartedShareGetsItsPortBackAtOnce) {
  DataHome home;
  auto& share = host::LocalShare::instance();
  const std::uint16_t port = freePort();
  home.save({{"op", "save"}, {"port", port}, {"autoPort", false}});
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
    auto uri = share.direct(host::TcpListener::kLoopback);
    ASSERT_TRUE(uri.ok()) << host::code(uri.error());
    EXPECT_EQ(portOf(uri.value()), port);
    // A viewer that was served, then the share's end closes its connection first, which
    // leaves that connection in TIME-WAIT on this side.
    auto viewer = viewerOf(q(uri.value()));
    EXPECT_EQ(viewFails(*viewer), std::nullopt);
    share.stop();
    viewer.reset();
  }
  // Still one live listener a port: a second one is refused.
  ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
  ASSERT_TRUE(share.direct(host::TcpListener::kLoopback).ok());
  EXPECT_FALSE(
      host::TcpListener::start([](host::TcpConnection&) {}, host::TcpListener::kLoopback, port));
}

TEST(LanAccess, OnlyThisPcsOwnUnicastAddresses) {
  DataHome home;
  // A port of its own, so that tests running beside it never hold this one.
  home.save({{"op", "save"}, {"port", freePort()}, {"autoPort", true}});
  auto& share = host::LocalShare::instance();
  ASSERT_TRUE(share.start(std::make_unique<Stripes>(), false).ok());
  const std::uint32_t kRefused[] = {
      0x00000000,  // every interface
      0xFFFFFFFF,  // broadcast
      0xE0000001,  // multicast 224.0.0.1
      0xEFFFFFFA,  // multicast 239.255.255.250
      0x7F000002,  // loopback, but not 127.0.0.1
      0xC0A8FEFF,  // 192.168.254.255: no address of this PC
  };
  for (const std::uint32_t ipv4 : kRefused) {
    EXPECT_EQ(share.direct(ipv4).error(), host::ShareError::invalid_bind) << std::hex << ipv4;
  }
  EXPECT_TRUE(share.direct(host::TcpListener::kLoopback).ok());
}

}  // namespace
