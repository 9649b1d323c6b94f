// Synthetic invited hosts for the client's tests: an AiHost on 127.0.0.1 and an agent
// connected to it through the client's own invitation path, plus small JSON helpers.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "agent/agent.h"
#include "json/reader.h"
#include "net/buffered_reader.h"
#include "standin/ai_host.h"

namespace cli_test {

inline std::unique_ptr<standin::AiHost> start_host() {
  std::unique_ptr<standin::AiHost> host = standin::AiHost::start();
  EXPECT_NE(host, nullptr);
  return host;
}

// An agent opened on `host`'s invitation line, as the client opens one.
inline agent::Agent connect(const standin::AiHost& host) {
  net::MemorySource source(host.invitation() + "\n");
  net::BufferedReader reader(source);
  net::Result<agent::Agent> opened = agent::Agent::from_source("--invite-stdin", reader);
  EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().message);
  return opened.take();
}

inline nlohmann::json parse(const std::string& text) {
  std::optional<nlohmann::json> v = json::read_value(text);
  EXPECT_TRUE(v.has_value()) << "not JSON";
  return v ? *v : nlohmann::json();
}

// The request lines a host received, parsed, with their "token" taken out.
inline std::vector<nlohmann::json> requests_of(const standin::AiHost& host) {
  std::vector<nlohmann::json> out;
  for (const std::string& line : host.requests()) {
    std::optional<nlohmann::json> v = json::read_value(line);
    if (!v || !v->is_object()) continue;
    v->erase("token");
    out.push_back(std::move(*v));
  }
  return out;
}

inline std::string error_of(const nlohmann::json& reply) {
  const auto it = reply.find("error");
  return it != reply.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace cli_test
