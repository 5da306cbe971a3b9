#pragma once
// Nesting depth of JSON read from outside. Parsing nests without limit, but writing a value out
// (dump, copies) recurses through it, so a file of a few MiB of brackets would exhaust the stack.
// Engine-internal: no game component includes this.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <utility>
#include <vector>

namespace tri {

// Whether `value` nests lists or objects more than `limit` levels deep; walked without recursion.
inline bool jsonDeeperThan(const nlohmann::json& value, std::size_t limit) {
  std::vector<std::pair<const nlohmann::json*, std::size_t>> open{{&value, 0}};
  while (!open.empty()) {
    auto [v, depth] = open.back();
    open.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= limit) return true;
    for (const auto& child : *v) open.emplace_back(&child, depth + 1);
  }
  return false;
}

}  // namespace tri
