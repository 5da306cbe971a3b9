#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// A state machine shared by every Animator that uses it: parameters, states with clip lengths and
// events, and the transitions between them. Loaded from assets/animators/NAME.json:
//
//   { "parameters": [ {"name": "Close", "type": "bool", "default": false}, {"name": "Shake", "type": "trigger"} ],
//     "defaultState": "Open",                      // optional; the first state otherwise
//     "states": [ {"name": "Open", "length": 1, "loop": true},
//                 {"name": "Closing", "length": 1, "events": [ {"time": 1, "operation": "Closed"} ]} ],
//     "transitions": [ {"from": "Open", "to": "Closing", "conditions": [ {"parameter": "Close", "equals": true} ]},
//                      {"anyState": true, "to": "Shake", "conditions": [ {"parameter": "Shake"} ]},
//                      {"from": "Shake", "to": "Open", "exitTime": 1} ] }
//
// Lengths are seconds of game time (> 0); event times are seconds into the clip (0..length) and may
// carry one "arg" (bool, integer or number) for the operation. A bool condition needs "equals"; a
// trigger condition has none. "exitTime" is a fraction of the clip: the transition waits until the
// clip reaches it (each loop, for looping states).
//
// A state may also move parts of its object over the clip, each track naming a descendant by its
// path below the animator's object and giving keys [time, x, y, z] for any of its local "position",
// "rotation" (Euler degrees) and "scale":
//
//   "tracks": [ {"path": "Parts/Arm", "rotation": [[0, 0, 0, 0], [0.5, -90, 0, 0]]} ]
//
// Between keys values are interpolated linearly (rotations along the shortest arc); before the first
// key and after the last the nearest key holds. Immutable once loaded.
class AnimatorController {
 public:
  enum class ParamType { Bool, Trigger };
  struct Parameter {
    std::string name;
    ParamType type = ParamType::Bool;
    bool defaultValue = false;
  };
  struct Event {
    float time = 0;  // seconds into the clip
    std::string operation;
    CallArg arg;
  };
  struct Condition {
    int parameter = 0;   // index into parameters()
    bool equals = true;  // bools only
  };
  struct Transition {
    int from = -1;  // -1: from any state
    int to = 0;
    std::vector<Condition> conditions;
    std::optional<float> exitTime;  // fraction of the source clip
    bool consumesTrigger = false;   // some condition is a trigger
  };
  struct Key {
    float time = 0;  // seconds into the clip
    Vector3 value{0, 0, 0};
    Quaternion turn{1, 0, 0, 0};  // rotation keys: `value` as a rotation, made once at load
  };
  struct Track {
    std::string path;  // below the animator's object, "A/B"
    std::vector<Key> position, rotation, scale;  // each by time; empty when not animated
  };
  struct State {
    std::string name;
    float length = 1;  // seconds of game time
    bool loop = false;
    std::vector<Event> events;     // by time
    std::vector<Track> tracks;
    std::vector<int> transitions;  // indices into transitions(), in file order
  };

  // Parses controller JSON; null with `error` set ("animator: NAME: state 'S': ...") when malformed.
  static std::shared_ptr<AnimatorController> parse(std::string_view json, const std::string& assetName,
                                                   std::string& error);

  const std::string& name() const { return name_; }  // the asset name ("animators/dialog.json")
  const std::vector<Parameter>& parameters() const { return parameters_; }
  const std::vector<State>& states() const { return states_; }
  const std::vector<Transition>& transitions() const { return transitions_; }
  const std::vector<int>& anyStateTransitions() const { return anyState_; }
  int defaultState() const { return defaultState_; }
  int parameterIndex(std::string_view name) const;  // -1 when absent
  int stateIndex(std::string_view name) const;      // -1 when absent

 private:
  std::string name_;
  std::vector<Parameter> parameters_;
  std::vector<State> states_;
  std::vector<Transition> transitions_;
  std::vector<int> anyState_;
  int defaultState_ = 0;
};

// Asset loader for controllers: reads `file` (at most 4 MiB) and parses it.
std::shared_ptr<AnimatorController> loadAnimatorControllerFile(const std::filesystem::path& file,
                                                               const std::string& assetName, std::string& error);

}  // namespace tri
