/*
 * Turns the JSON text of an animator controller into parameters, states and transitions that refer
 * to each other by index. parse works in dependency order: parameters and states first, then the
 * default state and the transitions that name them. The small helpers check one value each and
 * throw ParseError through fail, which parse turns into an error string and a null result, so a
 * half-built controller is never handed out. Animator relies on what is checked here, such as
 * lengths above zero, sorted keys and valid indices, and does not test it again.
 */
#include "platform/present/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/scene/Assets.h"

namespace tri {

namespace {

using json = nlohmann::json;

// The error text in parse spells this value out, so the two have to change together.
constexpr float kMinClipLength = 0.001f;

// Internal to this code: thrown by fail and caught at the end of parse.
struct ParseError {
  std::string message;
};

// `where` is the place in the file, such as "state 'idle': event 2", and is empty for the root
// object. Since it does not return, callers can use the checked value straight after it.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  // Names in the message come from the file: escaped and cut so the message stays one readable line.
  throw ParseError{printable(where.empty() ? what : where + ": " + what, 4 * kMaxQuotedText)};
}

// Makes a misspelt optional key an error; otherwise "lop" for "loop" would quietly leave the
// default in place.
void onlyKeys(const json& obj, const std::string& where, std::initializer_list<const char*> keys) {
  for (const auto& item : obj.items()) {
    const std::string& k = item.key();
    if (std::none_of(keys.begin(), keys.end(), [&](const char* a) { return k == a; }))
      fail(where, "unknown key '" + k + "'");
  }
}

// The result refers into `obj` and lives as long as that JSON does.
const json& member(const json& obj, const char* key, const std::string& where) {
  auto it = obj.find(key);
  if (it == obj.end()) fail(where, std::string("missing '") + key + "'");
  return *it;
}

std::string stringOf(const json& v, const std::string& where, const char* key) {
  // `key` serves the message only. Refusing empty strings here means no parameter, state,
  // operation or path can be empty.
  if (!v.is_string() || v.get_ref<const std::string&>().empty())
    fail(where, std::string("'") + key + "' must be a non-empty string");
  return v.get<std::string>();
}

float numberOf(const json& v, const std::string& where, const char* key) {
  if (!v.is_number()) fail(where, std::string("'") + key + "' must be a number");
  double d = v.get<double>();
  // Checked as a double, before narrowing to float.
  if (!std::isfinite(d) || std::fabs(d) > 1e7) fail(where, std::string("'") + key + "' is out of range");
  return static_cast<float>(d);
}

bool boolOf(const json& v, const std::string& where, const char* key) {
  // Strict: 0 and 1 are refused, as are the strings "true" and "false".
  if (!v.is_boolean()) fail(where, std::string("'") + key + "' must be true or false");
  return v.get<bool>();
}

const json& arrayOf(const json& obj, const char* key, const std::string& where) {
  // Static, because a reference to it is returned. A missing key reads as an empty list, whereas a
  // key holding null or another kind of value is an error.
  static const json empty = json::array();
  auto it = obj.find(key);
  if (it == obj.end()) return empty;
  if (!it->is_array()) fail(where, std::string("'") + key + "' must be a list");
  return *it;
}

}  // namespace

// The -1 for an unknown name serves two checks in parse: a declaration must get it, a reference
// must not.
int AnimatorController::parameterIndex(std::string_view name) const {
  for (std::size_t i = 0; i < parameters_.size(); ++i)
    if (parameters_[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::stateIndex(std::string_view name) const {
  for (std::size_t i = 0; i < states_.size(); ++i)
    if (states_[i].name == name) return static_cast<int>(i);
  return -1;
}

// On failure returns null with `error` set; on success `error` is left as it was.
std::shared_ptr<AnimatorController> AnimatorController::parse(std::string_view text, const std::string& assetName,
                                                              std::string& error) {
  auto c = std::make_shared<AnimatorController>();
  c->name_ = assetName;
  try {
    json root = json::parse(text.begin(), text.end());
    if (!root.is_object()) fail("", "the file must hold one JSON object");
    onlyKeys(root, "", {"parameters", "defaultState", "states", "transitions"});

    const json& params = arrayOf(root, "parameters", "");
    for (std::size_t i = 0; i < params.size(); ++i) {
      // Counts from 1 for the reader, and is replaced by the name once that is known.
      std::string where = "parameter " + std::to_string(i + 1);
      const json& p = params[i];
      if (!p.is_object()) fail(where, "must be an object");
      onlyKeys(p, where, {"name", "type", "default"});
      Parameter par;
      par.name = stringOf(member(p, "name", where), where, "name");
      where = "parameter '" + par.name + "'";
      // Lookup returns the first match, so a second parameter of the same name could not be
      // reached.
      if (c->parameterIndex(par.name) >= 0) fail(where, "is declared twice");
      std::string type = stringOf(member(p, "type", where), where, "type");
      if (type == "bool") {
        par.type = ParamType::Bool;
        if (p.contains("default")) par.defaultValue = boolOf(p["default"], where, "default");
      } else if (type == "trigger") {
        par.type = ParamType::Trigger;
        if (p.contains("default")) fail(where, "a trigger has no default");
      } else {
        fail(where, "type '" + type + "' is not 'bool' or 'trigger'");
      }
      c->parameters_.push_back(std::move(par));
    }

    const json& states = arrayOf(root, "states", "");
    // Animator indexes the state list without testing for an empty one.
    if (states.empty()) fail("", "a controller needs at least one state in 'states'");
    for (std::size_t i = 0; i < states.size(); ++i) {
      std::string where = "state " + std::to_string(i + 1);
      const json& s = states[i];
      if (!s.is_object()) fail(where, "must be an object");
      onlyKeys(s, where, {"name", "length", "loop", "events", "tracks"});
      State st;
      st.name = stringOf(member(s, "name", where), where, "name");
      where = "state '" + st.name + "'";
      if (c->stateIndex(st.name) >= 0) fail(where, "is declared twice");
      // Read before events and tracks, whose times are checked against it.
      if (s.contains("length")) st.length = numberOf(s["length"], where, "length");
      // A clip time is divided by the length each frame: a length near 0 would count loops beyond
      // any integer.
      if (!(st.length >= kMinClipLength)) fail(where, "'length' must be at least 0.001 seconds");
      if (s.contains("loop")) st.loop = boolOf(s["loop"], where, "loop");
      const json& events = arrayOf(s, "events", where);
      for (std::size_t e = 0; e < events.size(); ++e) {
        std::string ew = where + ": event " + std::to_string(e + 1);
        const json& ev = events[e];
        if (!ev.is_object()) fail(ew, "must be an object");
        onlyKeys(ev, ew, {"time", "operation", "arg"});
        Event out;
        out.time = numberOf(member(ev, "time", ew), ew, "time");
        out.operation = stringOf(member(ev, "operation", ew), ew, "operation");
        // Both ends are allowed, so an event may sit exactly on the end of the clip.
        if (out.time < 0 || out.time > st.length)
          fail(ew, "time " + std::to_string(out.time) + " lies outside the clip (0 to " + std::to_string(st.length) +
                       " s)");
        if (ev.contains("arg")) {
          const json& a = ev["arg"];
          if (a.is_boolean()) {
            out.arg = CallArg::ofBool(a.get<bool>());
          } else if (a.is_number_integer()) {
            // Integers are tested before numbers in general, since JSON integers are numbers too.
            // So 3 becomes an int argument and 3.0 a float one, and the float does not fit an
            // operation that takes an int.
            auto v = a.get<long long>();
            if (v < INT32_MIN || v > INT32_MAX) fail(ew, "'arg' is out of range");
            out.arg = CallArg::ofInt(static_cast<int>(v));
          } else if (a.is_number()) {
            out.arg = CallArg::ofFloat(numberOf(a, ew, "arg"));
          } else {
            fail(ew, "'arg' must be a bool or a number");
          }
        }
        st.events.push_back(std::move(out));
      }
      // Events fire in list order, and the stable sort keeps those with equal times in file order.
      std::stable_sort(st.events.begin(), st.events.end(),
                       [](const Event& a, const Event& b) { return a.time < b.time; });
      const json& tracks = arrayOf(s, "tracks", where);
      for (std::size_t k = 0; k < tracks.size(); ++k) {
        std::string tw = where + ": track " + std::to_string(k + 1);
        const json& tj = tracks[k];
        if (!tj.is_object()) fail(tw, "must be an object");
        onlyKeys(tj, tw, {"path", "position", "rotation", "scale"});
        Track tr;
        tr.path = stringOf(member(tj, "path", tw), tw, "path");
        tw = where + ": track '" + tr.path + "'";
        // Reads one channel of the track. A key [0.5, 0, 90, 0] gives time 0.5 and value (0, 90,
        // 0); a channel left out stays empty, and pose then does not touch that part of the
        // transform.
        auto keys = [&](const char* channel, std::vector<Key>& out) {
          const json& list = arrayOf(tj, channel, tw);
          for (const json& kj : list) {
            if (!kj.is_array() || kj.size() != 4)
              fail(tw, std::string("each key of '") + channel + "' must be [time, x, y, z]");
            Key key;
            key.time = numberOf(kj[0], tw, channel);
            key.value = Vector3(numberOf(kj[1], tw, channel), numberOf(kj[2], tw, channel),
                                numberOf(kj[3], tw, channel));
            if (key.time < 0 || key.time > st.length)
              fail(tw, std::string("a key of '") + channel + "' at " + std::to_string(key.time) +
                           " s lies outside the clip (0 to " + std::to_string(st.length) + " s)");
            out.push_back(key);
          }
          // Sampling walks the keys in time order. Of two keys at one time the later in the file
          // ends up last, and keyBefore settles on it, which makes the value jump at that moment.
          std::stable_sort(out.begin(), out.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
        };
        keys("position", tr.position);
        keys("rotation", tr.rotation);
        // Converted once at load, so that sampling can blend quaternions without redoing it each
        // frame.
        for (Key& key : tr.rotation) key.turn = math::euler(key.value);
        keys("scale", tr.scale);
        st.tracks.push_back(std::move(tr));
      }
      c->states_.push_back(std::move(st));
    }

    // Has to follow the states, as the name is looked up among them.
    if (root.contains("defaultState")) {
      std::string name = stringOf(root["defaultState"], "", "defaultState");
      c->defaultState_ = c->stateIndex(name);
      if (c->defaultState_ < 0) fail("", "default state '" + name + "' is not one of the states");
    }

    const json& transitions = arrayOf(root, "transitions", "");
    for (std::size_t i = 0; i < transitions.size(); ++i) {
      std::string where = "transition " + std::to_string(i + 1);
      const json& t = transitions[i];
      if (!t.is_object()) fail(where, "must be an object");
      onlyKeys(t, where, {"from", "anyState", "to", "conditions", "exitTime"});
      Transition tr;
      bool any = t.contains("anyState") && boolOf(t["anyState"], where, "anyState");
      // One comparison refuses both mistakes: "from" together with anyState true, and neither of
      // them. "anyState": false beside a "from" is accepted. It also guarantees that t["from"]
      // exists below.
      if (any == t.contains("from")) fail(where, "give either 'from' or \"anyState\": true");
      if (!any) {
        std::string from = stringOf(t["from"], where, "from");
        tr.from = c->stateIndex(from);
        if (tr.from < 0) fail(where, "'from' names '" + from + "', which is not a state");
      }
      std::string to = stringOf(member(t, "to", where), where, "to");
      tr.to = c->stateIndex(to);
      if (tr.to < 0) fail(where, "'to' names '" + to + "', which is not a state");
      if (t.contains("exitTime")) {
        // Measured in clip lengths, not seconds: 0.75 on a clip of 2 seconds means 1.5 seconds.
        // Values above 1 are accepted.
        float e = numberOf(t["exitTime"], where, "exitTime");
        if (e < 0) fail(where, "'exitTime' must not be negative");
        tr.exitTime = e;
      }
      const json& conds = arrayOf(t, "conditions", where);
      for (std::size_t k = 0; k < conds.size(); ++k) {
        std::string cw = where + ": condition " + std::to_string(k + 1);
        const json& cj = conds[k];
        if (!cj.is_object()) fail(cw, "must be an object");
        onlyKeys(cj, cw, {"parameter", "equals"});
        std::string pname = stringOf(member(cj, "parameter", cw), cw, "parameter");
        Condition cond;
        cond.parameter = c->parameterIndex(pname);
        if (cond.parameter < 0) fail(cw, "parameter '" + pname + "' is not declared");
        // A bool must say which value it waits for; a trigger has just one meaning, so "equals" is
        // refused there.
        if (c->parameters_[cond.parameter].type == ParamType::Bool) {
          cond.equals = boolOf(member(cj, "equals", cw), cw, "equals");
        } else {
          if (cj.contains("equals")) fail(cw, "trigger '" + pname + "' takes no 'equals'; it holds when set");
          // Lets Animator::Update accept an any-state transition into the state already running,
          // since consuming the trigger stops it from repeating every frame.
          tr.consumesTrigger = true;
        }
        tr.conditions.push_back(cond);
      }
      if (tr.conditions.empty() && !tr.exitTime)
        fail(where, "needs conditions or an 'exitTime'; otherwise it would fire every frame");
      // The index is taken before the push at the end of the loop, so it is the slot this
      // transition will get. Lists fill in file order, and Animator takes the first transition
      // that qualifies, so order in the file is priority.
      int index = static_cast<int>(c->transitions_.size());
      if (any)
        c->anyState_.push_back(index);
      else
        c->states_[tr.from].transitions.push_back(index);
      c->transitions_.push_back(std::move(tr));
    }
  } catch (const ParseError& e) {
    // loadAnimatorControllerFile recognises and cuts this exact prefix, so its wording is shared
    // between the two.
    error = "animator: " + assetName + ": " + e.message;
    return nullptr;
  } catch (const json::exception& e) {
    // Covers text that does not parse as well as errors the JSON library throws while values are
    // read.
    error = "animator: " + assetName + ": not valid JSON (" +
            printable(withoutJsonPrefix(e.what()), 2 * kMaxQuotedText) + ")";
    return nullptr;
  }
  return c;
}

std::shared_ptr<AnimatorController> loadAnimatorControllerFile(const std::filesystem::path& file,
                                                               const std::string& assetName, std::string& error) {
  std::string text;
  if (!Assets::readFile(file, 4u << 20, text, error)) return nullptr;
  // The 12 characters cut below, besides the asset name, are the 10 of "animator: " and the 2 of
  // the ": " after the name. A message from readFile returns earlier and stays whole.
  auto c = AnimatorController::parse(text, assetName, error);
  // The assets cache names the file and the asset type around this message already.
  if (!c && error.rfind("animator: " + assetName + ": ", 0) == 0) error.erase(0, 12 + assetName.size());
  return c;
}

}  // namespace tri
