/*
 * Builds a new control list from the stored one and a delta. The stored controls are indexed by
 * id, removals and upserts change that index, and a final pass copies the surviving controls in
 * the wanted order. The index keys are views into the stored list and the parsed message, so both
 * must stay unchanged until the list is complete.
 */
#include "decoder/controls.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace decoder {

namespace {

// Where the control with one id comes from: the previous list or an upsert.
struct Slot {
  const nlohmann::json* previous = nullptr;
  simdjson::dom::element upsert;
  // Set once the order has used this id; a second mention then fails. As order and map have equal
  // sizes, each control ends up in the list exactly once.
  bool taken = false;
};

// The non-empty text "id" of a stored control, or an empty view.
std::string_view stored_id(const nlohmann::json& control) {
  if (!control.is_object()) return {};
  const auto it = control.find("id");
  if (it == control.end() || !it->is_string()) return {};
  return it->get_ref<const std::string&>();
}

}  // namespace

Error apply_controls(const nlohmann::json& previous, json::Node delta, std::uint64_t expected_base,
                     nlohmann::json& out) {
  const auto base = delta["base"].as_unsigned();
  if (!base || *base != expected_base || !previous.is_array()) return Error::resync_required;

  const auto upserts = delta["upserts"].as_array();
  const auto removals = delta["removals"].as_array();
  if (!upserts || !removals || upserts->size() > kMaxControls ||
      removals->size() > previous.size()) {
    return Error::invalid_control_delta;
  }

  std::unordered_map<std::string_view, Slot> map;
  map.reserve(previous.size() + upserts->size());
  std::vector<std::string_view> previous_order;
  previous_order.reserve(previous.size());
  for (const auto& control : previous) {
    const std::string_view id = stored_id(control);
    if (id.empty() || !map.emplace(id, Slot{&control, {}, false}).second) {
      return Error::invalid_control_delta;
    }
    previous_order.push_back(id);
  }

  std::unordered_set<std::string_view> named;  // ids named by removals and upserts
  named.reserve(removals->size() + upserts->size());
  for (auto removal : *removals) {
    const auto id = json::Node(removal).as_text();
    // Fails on a repeated id and on one the previous list does not hold. As named also covers the
    // upserts below, no id can be both removed and upserted.
    if (!id || !named.insert(*id).second || map.erase(*id) == 0) {
      return Error::invalid_control_delta;
    }
  }
  for (auto upsert : *upserts) {
    const auto id = json::Node(upsert)["id"].as_text();
    if (!id || id->empty() || !named.insert(*id).second) return Error::invalid_control_delta;
    // An upsert replaces the whole control, with no merging of members, or adds a new one.
    map[*id] = Slot{nullptr, upsert, false};
  }
  if (map.size() > kMaxControls) return Error::invalid_control_delta;

  std::vector<std::string_view> order;
  const json::Node order_node = delta["order"];
  if (order_node.present()) {
    const auto ids = order_node.as_array();
    if (!ids || ids->size() != map.size()) return Error::invalid_control_delta;
    order.reserve(map.size());
    for (auto e : *ids) {
      const auto id = json::Node(e).as_text();
      if (!id) return Error::invalid_control_delta;
      order.push_back(*id);
    }
  } else {
    // Equal counts are not enough: with a, b, c stored, removing b and adding d leaves three, but
    // the lookup of b below fails. Without an order, only replacements pass.
    if (previous_order.size() != map.size()) return Error::invalid_control_delta;
    order = std::move(previous_order);
  }

  nlohmann::json list = nlohmann::json::array();
  list.get_ref<nlohmann::json::array_t&>().reserve(order.size());
  for (const std::string_view id : order) {
    const auto it = map.find(id);
    if (it == map.end() || it->second.taken) return Error::invalid_control_delta;
    it->second.taken = true;
    list.push_back(it->second.previous ? *it->second.previous : json::to_value(it->second.upsert));
  }
  out = std::move(list);
  return Error::none;
}

}  // namespace decoder
