#include <gtest/gtest.h>

#include <string>

#include "decoder/controls.h"
#include "json/writer.h"

namespace {

using decoder::Error;

struct Case {
  const char* name;
  const char* previous;
  const char* delta;
  const char* expected;  // resulting list, or the code
};

std::string apply(const char* previous, const char* delta, std::uint64_t base = 7) {
  const nlohmann::json prev = nlohmann::json::parse(previous);
  json::Reader reader;
  json::Element root;
  EXPECT_TRUE(reader.read(delta, root)) << delta;
  nlohmann::json out = "untouched";
  const Error e = decoder::apply_controls(prev, json::Node(root), base, out);
  if (e != Error::none) {
    EXPECT_EQ(out, "untouched");
    return std::string(decoder::code(e));
  }
  return json::write(out);
}

const char* kList = R"([{"id":"a","n":1},{"id":"b","n":2},{"id":"c","n":3}])";

TEST(ControlDelta, Table) {
  const Case cases[] = {
      {"empty delta copies the list", kList, R"({"base":7,"upserts":[],"removals":[]})",
       R"([{"id":"a","n":1},{"id":"b","n":2},{"id":"c","n":3}])"},
      {"upsert replaces in place", kList,
       R"({"base":7,"upserts":[{"id":"b","z":9}],"removals":[]})",
       R"([{"id":"a","n":1},{"id":"b","z":9},{"id":"c","n":3}])"},
      {"new id needs an order", kList, R"({"base":7,"upserts":[{"id":"d"}],"removals":[]})",
       "invalid_control_delta"},
      {"new id with order", kList,
       R"({"base":7,"upserts":[{"id":"d"}],"removals":[],"order":["d","c","b","a"]})",
       R"([{"id":"d"},{"id":"c","n":3},{"id":"b","n":2},{"id":"a","n":1}])"},
      {"removal needs an order", kList, R"({"base":7,"upserts":[],"removals":["b"]})",
       "invalid_control_delta"},
      {"removal with order", kList, R"({"base":7,"upserts":[],"removals":["b"],"order":["c","a"]})",
       R"([{"id":"c","n":3},{"id":"a","n":1}])"},
      {"removing an unknown id", kList,
       R"({"base":7,"upserts":[],"removals":["x"],"order":["a","b","c"]})",
       "invalid_control_delta"},
      {"removing twice", kList, R"({"base":7,"upserts":[],"removals":["a","a"],"order":["b","c"]})",
       "invalid_control_delta"},
      {"remove and upsert one id", kList,
       R"({"base":7,"upserts":[{"id":"a"}],"removals":["a"],"order":["a","b","c"]})",
       "invalid_control_delta"},
      {"upsert twice", kList, R"({"base":7,"upserts":[{"id":"a"},{"id":"a"}],"removals":[]})",
       "invalid_control_delta"},
      {"upsert without id", kList, R"({"base":7,"upserts":[{"n":1}],"removals":[]})",
       "invalid_control_delta"},
      {"upsert with empty id", kList, R"({"base":7,"upserts":[{"id":""}],"removals":[]})",
       "invalid_control_delta"},
      {"order repeats one id and omits another", kList,
       R"({"base":7,"upserts":[],"removals":[],"order":["a","a","c"]})", "invalid_control_delta"},
      {"order null", kList, R"({"base":7,"upserts":[],"removals":[],"order":null})",
       "invalid_control_delta"},
      {"order holds a number", kList,
       R"({"base":7,"upserts":[],"removals":[],"order":["a","b",3]})", "invalid_control_delta"},
      {"order too short", kList, R"({"base":7,"upserts":[],"removals":[],"order":["a","b"]})",
       "invalid_control_delta"},
      {"base one below", kList, R"({"base":6,"upserts":[],"removals":[]})", "resync_required"},
      {"base missing", kList, R"({"upserts":[],"removals":[]})", "resync_required"},
      {"base -0", kList, R"({"base":-0,"upserts":[],"removals":[]})", "resync_required"},
      {"no stored list", "null", R"({"base":7,"upserts":[],"removals":[]})", "resync_required"},
      {"delta not an object", kList, "[]", "resync_required"},
      {"upserts missing", kList, R"({"base":7,"removals":[]})", "invalid_control_delta"},
      {"removals not an array", kList, R"({"base":7,"upserts":[],"removals":"a"})",
       "invalid_control_delta"},
      {"more removals than controls", kList,
       R"({"base":7,"upserts":[],"removals":["a","b","c","d"],"order":[]})",
       "invalid_control_delta"},
      {"stored list with a repeated id", R"([{"id":"a"},{"id":"a"}])",
       R"({"base":7,"upserts":[],"removals":[]})", "invalid_control_delta"},
      {"stored list with a control without id", R"([{"id":"a"},{"x":1}])",
       R"({"base":7,"upserts":[],"removals":[]})", "invalid_control_delta"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(apply(c.previous, c.delta), c.expected) << c.name;
  }
}

// Builds a delta that adds `added` new controls to a list of `existing` ones.
std::string growth(int existing, int added, std::string& previous) {
  nlohmann::json list = nlohmann::json::array();
  nlohmann::json order = nlohmann::json::array();
  for (int i = 0; i < existing; ++i) {
    list.push_back({{"id", "c" + std::to_string(i)}});
    order.push_back("c" + std::to_string(i));
  }
  nlohmann::json upserts = nlohmann::json::array();
  for (int i = 0; i < added; ++i) {
    upserts.push_back({{"id", "n" + std::to_string(i)}});
    order.push_back("n" + std::to_string(i));
  }
  previous = list.dump();
  return nlohmann::json{
      {"base", 7}, {"upserts", upserts}, {"removals", nlohmann::json::array()}, {"order", order}}
      .dump();
}

TEST(ControlDelta, AtMost512ControlsAfterTheDelta) {
  std::string previous;
  std::string delta = growth(500, 12, previous);
  EXPECT_NE(apply(previous.c_str(), delta.c_str()), "invalid_control_delta");
  delta = growth(500, 13, previous);
  EXPECT_EQ(apply(previous.c_str(), delta.c_str()), "invalid_control_delta");
  delta = growth(0, 513, previous);  // more than 512 upserts
  EXPECT_EQ(apply(previous.c_str(), delta.c_str()), "invalid_control_delta");
}

}  // namespace
