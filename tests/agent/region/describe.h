// Short texts for the results of Template::crop and Template::find, so that test failures
// say what came back.
#pragma once

#include <string>
#include <variant>

#include "agent/region/template.h"

namespace region_test {

inline std::string describe(const region::FindResult& r) {
  if (const auto* code = std::get_if<std::string_view>(&r)) return std::string(*code);
  const auto& m = std::get<region::Match>(r);
  return "match " + std::to_string(m.x) + "," + std::to_string(m.y) + " " + std::to_string(m.w) +
         "x" + std::to_string(m.h) + " error " + std::to_string(m.error);
}

inline std::string describe(const region::CropResult& r) {
  if (const auto* code = std::get_if<std::string_view>(&r)) return std::string(*code);
  return "template";
}

}  // namespace region_test
