// The three-mode request entry: buffers handed out, taken back once, stray pointers refused.
#include "host/request_entry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string echo(std::string_view request) { return "{\"got\":\"" + std::string(request) + "\"}"; }

TEST(RequestEntry, RunsARequestFromItsBufferAndFreesTheReply) {
  const std::string request = "abc";
  std::uint8_t* buffer = host::runRequestEntry(0, nullptr, request.size(), echo);
  ASSERT_NE(buffer, nullptr);
  std::memcpy(buffer, request.data(), request.size());
  std::uint8_t* reply = host::runRequestEntry(1, buffer, request.size(), echo);
  ASSERT_NE(reply, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(reply), R"({"got":"abc"})");
  // The buffer was taken back by the run: it is no longer a request buffer.
  std::uint8_t* again = host::runRequestEntry(1, buffer, request.size(), echo);
  EXPECT_STREQ(reinterpret_cast<char*>(again), R"({"error":"invalid_request","ok":false})");
  // A reply is not a request buffer either.
  std::uint8_t* as_request = host::runRequestEntry(1, reply, 0, echo);
  EXPECT_STREQ(reinterpret_cast<char*>(as_request), R"({"error":"invalid_request","ok":false})");
  for (std::uint8_t* r : {reply, again, as_request}) {
    EXPECT_EQ(host::runRequestEntry(2, r, 0, echo), nullptr);
  }
  EXPECT_EQ(host::runRequestEntry(2, reply, 0, echo), nullptr);  // twice: ignored
}

TEST(RequestEntry, RefusesBadArguments) {
  EXPECT_EQ(host::runRequestEntry(0, nullptr, 0, echo), nullptr);
  EXPECT_EQ(host::runRequestEntry(0, nullptr, host::kMaxRequestBytes + 1, echo), nullptr);
  EXPECT_EQ(host::runRequestEntry(3, nullptr, 1, echo), nullptr);
  // A pointer the library never handed out is neither read nor freed.
  std::uint8_t own[4] = {'a', 'b', 'c', 'd'};
  std::uint8_t* reply = host::runRequestEntry(1, own, sizeof own, echo);
  EXPECT_STREQ(reinterpret_cast<char*>(reply), R"({"error":"invalid_request","ok":false})");
  host::runRequestEntry(2, reply, 0, echo);
  EXPECT_EQ(host::runRequestEntry(2, own, 0, echo), nullptr);
  // A run with the wrong length still takes the buffer back (and answers a refusal).
  std::uint8_t* buffer = host::runRequestEntry(0, nullptr, 8, echo);
  reply = host::runRequestEntry(1, buffer, 4, echo);
  EXPECT_STREQ(reinterpret_cast<char*>(reply), R"({"error":"invalid_request","ok":false})");
  host::runRequestEntry(2, reply, 0, echo);
}

}  // namespace
