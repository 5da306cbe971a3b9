#pragma once
// Strict JSON reading for scene and template files. The library's SAX parser drives a document
// builder of our own, which refuses what the stock document builder lets through: nesting deeper
// than kMaxJsonDepth (the loader's recursive walks must not exhaust the stack) and a key given
// twice in one object (the stock builder keeps the last one silently, which would hide a typo'd
// component). The whole file is in memory (files are capped at kMaxFileBytes). Inside the scene
// folder only; nothing a component includes.
#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/Log.h"
#include "platform/scene/LoaderInternal.h"

namespace tri::loader {

using json = nlohmann::json;

// Builds the document tree while refusing what the stock parser lets through.
class DomBuilder final : public nlohmann::json_sax<json> {
 public:
  explicit DomBuilder(json& root) : root_(root) {}

  bool null() override { return put(json(nullptr)); }
  bool boolean(bool v) override { return put(json(v)); }
  bool number_integer(number_integer_t v) override { return put(json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(json(v)); }
  bool string(string_t& v) override { return put(json(std::move(v))); }
  bool binary(binary_t& v) override { return put(json::binary(std::move(v))); }
  bool start_object(std::size_t) override { return open(json::object()); }
  bool key(string_t& k) override {
    auto* obj = stack_.back()->get_ptr<json::object_t*>();
    if (obj->count(k) && !duplicates_.count(obj)) duplicates_.emplace(obj, k);
    key_ = std::move(k);
    return true;
  }
  bool end_object() override {
    stack_.pop_back();
    return true;
  }
  bool start_array(std::size_t) override { return open(json::array()); }
  bool end_array() override {
    stack_.pop_back();
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const json::exception& ex) override {
    error_ = "invalid JSON at byte " + std::to_string(position) + ": " +
             tri::printable(withoutJsonPrefix(ex.what()), 2 * kMaxQuotedText);
    return false;
  }

  const std::string& error() const { return error_; }
  // The key given twice in `obj`, if any.
  const std::string* duplicateIn(const json& obj) const {
    auto* p = obj.get_ptr<const json::object_t*>();
    auto it = duplicates_.find(p);
    return it == duplicates_.end() ? nullptr : &it->second;
  }

 private:
  json* slotFor(json&& v) {
    if (stack_.empty()) {
      root_ = std::move(v);
      return &root_;
    }
    json& top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(v));
      return &top.back();
    }
    json& slot = top[key_];
    slot = std::move(v);
    return &slot;
  }
  bool put(json&& v) {
    slotFor(std::move(v));
    return true;
  }
  bool open(json&& v) {
    if (stack_.size() >= kMaxJsonDepth) {
      error_ = "JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    stack_.push_back(slotFor(std::move(v)));
    return true;
  }

  json& root_;
  std::vector<json*> stack_;
  std::string key_;
  std::string error_;
  std::unordered_map<const json::object_t*, std::string> duplicates_;
};

// How `v` reads in an error line: "null", "the string \"x\"", "a list of 3", ...
std::string jsonKind(const json& v);

}  // namespace tri::loader
