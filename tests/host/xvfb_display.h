// A test fixture with a private Xvfb (xvfb_server.h) and one connection to it, opened in
// SetUp. The fixture owns both; the connection goes before the server.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "host/x11/display.h"
#include "xvfb_server.h"

namespace hosttest {

class XvfbDisplayTest : public ::testing::Test {
 protected:
  // `screen` as XvfbServer takes it.
  explicit XvfbDisplayTest(const std::string& screen = "640x480x24") : server(screen) {}

  void SetUp() override {
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    auto opened = host::x11::Display::open(server.display());
    ASSERT_TRUE(opened.ok());
    display = std::move(opened.value());
  }

  XvfbServer server;
  std::unique_ptr<host::x11::Display> display;
};

}  // namespace hosttest
