// The browser side's request reader: a table of good and hostile requests, requests fed a
// byte at a time and pipelined, limits at their edges, and the response head.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/http_request.h"
#include "host/http_response.h"
#include "host/same_secret.h"
#include "protocol/limits.h"

namespace host {
namespace {

const std::vector<HttpRoute> kRoutes = {
    {HttpMethod::get, "/"}, {HttpMethod::get, "/viewer.js"}, {HttpMethod::post, "/frame"}};
constexpr std::size_t kBodyLimit = protocol::kMaxViewerRequestBytes;

struct Fed {
  HttpRequestReader::Phase phase;
  HttpRefusal refusal;
  std::size_t used;
};

Fed feedAll(HttpRequestReader& reader, std::string_view bytes) {
  const std::size_t used = reader.feed(bytes);
  return {reader.phase(), reader.refusal(), used};
}

std::string post(std::string_view body, std::string_view extra = "") {
  return "POST /frame HTTP/1.1\r\nHost: 127.0.0.1:5000\r\nX-Orvix: tok\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + std::string(extra) + "\r\n" + std::string(body);
}

TEST(HttpRequestReader, JudgesEachRequestOfTheTable) {
  struct Case {
    const char* name;
    std::string bytes;
    HttpRefusal refusal;
  };
  const std::string get = "GET / HTTP/1.1\r\nHost: h\r\n\r\n";
  const std::vector<Case> cases = {
      {"page", get, HttpRefusal::ok},
      {"asset", "GET /viewer.js HTTP/1.1\r\nhost: h\r\n\r\n", HttpRefusal::ok},
      {"frame", post(R"({"op":"live","base":null})"), HttpRefusal::ok},
      {"unknown path", "GET /etc/passwd HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::not_found},
      {"query", "GET /?x=1 HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"dot path", "GET /./ HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::not_found},
      {"absolute form", "GET http://h/ HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"wrong method on page", "POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 0\r\n\r\n",
       HttpRefusal::method_not_allowed},
      {"get on frame", "GET /frame HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::method_not_allowed},
      {"other method", "DELETE / HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::method_not_allowed},
      {"lower-case method", "get / HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::method_not_allowed},
      {"HTTP/1.0", "GET / HTTP/1.0\r\nHost: h\r\n\r\n", HttpRefusal::version_not_supported},
      {"HTTP/2 preface", "PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n", HttpRefusal::bad_request},
      {"garbage version", "GET / HTTQ/1.1\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"no version", "GET /\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"double space", "GET  / HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"trailing space", "GET / HTTP/1.1 \r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"leading blank line", "\r\nGET / HTTP/1.1\r\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"bare LF inside", "GET / HTTP/1.1\nHost: h\r\n\r\n", HttpRefusal::bad_request},
      {"bare CR inside", "GET / HTTP/1.1\r\nHost: h\rX: y\r\n\r\n", HttpRefusal::bad_request},
      {"no host", "GET / HTTP/1.1\r\n\r\n", HttpRefusal::bad_request},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", HttpRefusal::bad_request},
      {"folded header", "GET / HTTP/1.1\r\nHost: h\r\nX-A: 1\r\n 2\r\n\r\n",
       HttpRefusal::bad_request},
      {"space before colon", "GET / HTTP/1.1\r\nHost : h\r\n\r\n", HttpRefusal::bad_request},
      {"no colon", "GET / HTTP/1.1\r\nHost h\r\n\r\n", HttpRefusal::bad_request},
      {"control in value", std::string("GET / HTTP/1.1\r\nHost: h\x01\r\n\r\n"),
       HttpRefusal::bad_request},
      {"NUL in path", std::string("GET /\0 HTTP/1.1\r\nHost: h\r\n\r\n", 28),
       HttpRefusal::bad_request},
      {"chunked", "POST /frame HTTP/1.1\r\nHost: h\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n",
       HttpRefusal::not_implemented},
      {"length and chunked", post("{}", "Transfer-Encoding: chunked\r\n"),
       HttpRefusal::not_implemented},
      {"expect", post("{}", "Expect: 100-continue\r\n"), HttpRefusal::expectation_failed},
      {"post without length", "POST /frame HTTP/1.1\r\nHost: h\r\n\r\n",
       HttpRefusal::length_required},
      {"two lengths", post("{}", "Content-Length: 2\r\n"), HttpRefusal::bad_request},
      {"signed length", "POST /frame HTTP/1.1\r\nHost: h\r\nContent-Length: +2\r\n\r\n{}",
       HttpRefusal::bad_request},
      {"list length", "POST /frame HTTP/1.1\r\nHost: h\r\nContent-Length: 2, 2\r\n\r\n{}",
       HttpRefusal::bad_request},
      {"huge length",
       "POST /frame HTTP/1.1\r\nHost: h\r\nContent-Length: 99999999999999999999999\r\n\r\n",
       HttpRefusal::payload_too_large},
      {"body over the limit",
       "POST /frame HTTP/1.1\r\nHost: h\r\nContent-Length: " + std::to_string(kBodyLimit + 1) +
           "\r\n\r\n",
       HttpRefusal::payload_too_large},
      {"get with a body", "GET / HTTP/1.1\r\nHost: h\r\nContent-Length: 1\r\n\r\nx",
       HttpRefusal::bad_request},
      {"two tokens", post("{}", "X-Orvix: other\r\n"), HttpRefusal::bad_request},
  };
  for (const Case& c : cases) {
    HttpRequestReader reader(kRoutes, kBodyLimit);
    const Fed fed = feedAll(reader, c.bytes);
    EXPECT_EQ(fed.refusal, c.refusal) << c.name;
    EXPECT_EQ(fed.phase, c.refusal == HttpRefusal::ok ? HttpRequestReader::Phase::complete
                                                      : HttpRequestReader::Phase::refused)
        << c.name;
  }
}

TEST(HttpRequestReader, ReadsAFrameRequestFedOneByteAtATime) {
  const std::string body = R"({"op":"live","base":7})";
  const std::string bytes = post(body, "Connection: keep-alive, close\r\n");
  HttpRequestReader reader(kRoutes, kBodyLimit);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    ASSERT_EQ(reader.phase(), HttpRequestReader::Phase::reading) << i;
    ASSERT_EQ(reader.feed(std::string_view(bytes).substr(i, 1)), 1u) << i;
  }
  ASSERT_EQ(reader.phase(), HttpRequestReader::Phase::complete);
  EXPECT_EQ(reader.request().route, 2u);
  EXPECT_EQ(reader.request().token, "tok");
  EXPECT_EQ(reader.request().body, body);
  EXPECT_TRUE(reader.request().close);
  EXPECT_EQ(reader.feed("more"), 0u);  // nothing is taken past a complete request
}

TEST(HttpRequestReader, LeavesPipelinedRequestsToTheCallerOneAtATime) {
  const std::string first = post(R"({"op":"live","base":null})");
  const std::string second = "GET /viewer.js HTTP/1.1\r\nHost: h\r\n\r\n";
  const std::string bytes = first + second + "GET /nope";
  HttpRequestReader reader(kRoutes, kBodyLimit);
  std::string_view rest(bytes);
  rest.remove_prefix(reader.feed(rest));
  ASSERT_EQ(reader.phase(), HttpRequestReader::Phase::complete);
  EXPECT_EQ(rest.size(), bytes.size() - first.size());
  EXPECT_FALSE(reader.request().close);
  reader.next();
  rest.remove_prefix(reader.feed(rest));
  ASSERT_EQ(reader.phase(), HttpRequestReader::Phase::complete);
  EXPECT_EQ(reader.request().route, 1u);
  EXPECT_TRUE(reader.request().token.empty());
  reader.next();
  EXPECT_EQ(reader.feed(rest), rest.size());  // a half-sent request waits for more
  EXPECT_EQ(reader.phase(), HttpRequestReader::Phase::reading);
}

TEST(HttpRequestReader, HoldsTheHeadAndBodyToTheirLimits) {
  const auto padded_get = [](std::size_t head_size) {
    std::string head = "GET / HTTP/1.1\r\nHost: h\r\nX-Pad: ";
    head += std::string(head_size - head.size() - 4, 'a');
    head += "\r\n\r\n";
    return head;
  };
  {
    HttpRequestReader reader(kRoutes, kBodyLimit);
    EXPECT_EQ(feedAll(reader, padded_get(HttpRequestReader::kMaxHeadBytes)).refusal,
              HttpRefusal::ok);
  }
  {
    // One byte more is refused, and the reader never holds more than the limit even when
    // a client keeps sending.
    HttpRequestReader reader(kRoutes, kBodyLimit);
    const Fed fed = feedAll(reader, padded_get(HttpRequestReader::kMaxHeadBytes + 1));
    EXPECT_EQ(fed.refusal, HttpRefusal::header_fields_too_large);
    EXPECT_EQ(fed.used, HttpRequestReader::kMaxHeadBytes);
  }
  {
    HttpRequestReader reader(kRoutes, kBodyLimit);
    const Fed fed = feedAll(reader, post(std::string(kBodyLimit, 'x')));
    EXPECT_EQ(fed.refusal, HttpRefusal::ok);
    EXPECT_EQ(reader.request().body.size(), kBodyLimit);
  }
}

TEST(HttpResponse, CarriesTheProtectiveHeadersOnEveryStatus) {
  for (const int status : {200, 401, 404, 405, 431}) {
    const std::string r = httpResponse(status, "text/plain; charset=utf-8", "body", true);
    EXPECT_EQ(r.rfind("HTTP/1.1 " + std::to_string(status) + " ", 0), 0u) << status;
    for (const char* header :
         {"\r\nContent-Length: 4\r\n", "\r\nCache-Control: no-store\r\n",
          "\r\nX-Content-Type-Options: nosniff\r\n", "\r\nReferrer-Policy: no-referrer\r\n",
          "\r\nConnection: close\r\n"}) {
      EXPECT_NE(r.find(header), std::string::npos) << status << header;
    }
    const std::size_t csp = r.find("\r\nContent-Security-Policy: ");
    ASSERT_NE(csp, std::string::npos);
    const std::string policy = r.substr(csp, r.find("\r\n", csp + 2) - csp);
    EXPECT_NE(policy.find("default-src 'none'"), std::string::npos);
    EXPECT_NE(policy.find("script-src 'self'"), std::string::npos);
    EXPECT_NE(policy.find("frame-ancestors 'none'"), std::string::npos);
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos);
    EXPECT_EQ(r.substr(r.size() - 8), "\r\n\r\nbody");
  }
  EXPECT_EQ(httpResponseHead(200, "", 0, false).find("Connection:"), std::string::npos);
}

TEST(HttpToken, ComparesAsASecret) {
  EXPECT_TRUE(sameSecret("abc", "abc"));
  EXPECT_FALSE(sameSecret("abc", "abd"));
  EXPECT_FALSE(sameSecret("abc", "ab"));
  EXPECT_FALSE(sameSecret("", "abc"));
}

}  // namespace
}  // namespace host
