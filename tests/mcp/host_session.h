// Test fixture: a synthetic invited host on 127.0.0.1 and an agent connected to it over
// real TLS, plus checks of the three tool result shapes.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "agent/lan.h"
#include "json/reader.h"
#include "json/writer.h"
#include "net/buffered_reader.h"
#include "standin/ai_host.h"

namespace mcp_test {

struct HostSession {
  std::unique_ptr<standin::AiHost> host;
  std::optional<agent::Agent> agent;

  explicit HostSession(standin::AiHostOptions options = {})
      : host(standin::AiHost::start(std::move(options))) {
    if (!host) return;
    net::MemorySource source(host->invitation() + "\n");
    net::BufferedReader reader(source);
    net::Result<agent::lan::Connection> connected = agent::lan::connect(reader);
    if (!connected) return;
    agent.emplace(agent::Agent::with_channel(std::move(connected.value().stream),
                                             std::move(connected.value().token)));
  }
  bool ready() const { return host && agent; }
};

// The value of a structured result, after checking that its text item is its compact form.
inline nlohmann::json structured_value(const nlohmann::json& result) {
  EXPECT_FALSE(result.contains("isError")) << json::write(result);
  EXPECT_EQ(result.size(), 2u);
  const nlohmann::json& content = result.value("content", nlohmann::json::array());
  EXPECT_EQ(content.size(), 1u);
  if (content.size() != 1 || !result.contains("structuredContent")) return nullptr;
  EXPECT_EQ(content[0].value("type", ""), "text");
  EXPECT_EQ(content[0].value("text", ""), json::write(result["structuredContent"]));
  return result["structuredContent"];
}

// The message of an error result.
inline std::string error_text(const nlohmann::json& result) {
  EXPECT_EQ(result.value("isError", false), true) << json::write(result);
  EXPECT_EQ(result.size(), 2u);
  const nlohmann::json& content = result.value("content", nlohmann::json::array());
  if (content.size() != 1) return "<not one item>";
  EXPECT_EQ(content[0].value("type", ""), "text");
  return content[0].value("text", "<no text>");
}

inline nlohmann::json parse(const std::string& text) {
  std::optional<nlohmann::json> value = json::read_value(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value.value_or(nullptr);
}

}  // namespace mcp_test
