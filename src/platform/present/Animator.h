#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"
#include "platform/core/Transform.h"
#include "platform/present/AnimatorController.h"

namespace tri {

// Runs an AnimatorController on its object. Each Update advances the current state's clip by
// Time::deltaTime() (so a paused game freezes it), calls the operations of events the clip passed on
// every behaviour of this object that has them, then takes at most one transition whose conditions
// hold (transitions from any state first, then the current state's, in file order), consuming the
// triggers it tested. The current state's tracks set the local transforms of the parts they name
// to the clip's pose at its current time (after the events of the frame); a track naming a part the
// object does not have is skipped. Each time it becomes enabled in an active object it restarts in the default
// state with every parameter at its default, so a dialog shown again opens again.
class Animator : public Behaviour {
 public:
  std::shared_ptr<const AnimatorController> controller;  // scene: "asset:animators/NAME.json"

  static void describe(Describe<Animator>& d);

  // Parameters. An unknown name, or a name of the other kind, is one error line naming this object.
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;  // false when unknown
  // Sets a trigger; it stays set until a transition consumes it or resetTrigger clears it.
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);

  // Name of the current state; empty without a controller.
  std::string currentStateName() const;
  bool isInState(std::string_view name) const;
  // Clip time over length: grows past 1 in looping states (its whole part counts the loops) and holds
  // at 1 at the end of a non-looping clip.
  float normalizedTime() const;
  // Seconds of game time spent in the current state.
  float stateTime() const { return static_cast<float>(stateTime_); }

  void OnEnable() override;
  void Update() override;

 private:
  bool validateEvents(std::string& error);
  bool bind() const;  // sizes the parameter values for `controller`; false without one
  void restart() const;
  int findParameter(std::string_view name, AnimatorController::ParamType type, const char* what) const;
  bool advanceAndFire(double dt, double& prev, double& cur, bool& first);
  bool fire(const AnimatorController::State& state, const AnimatorController::Event& e);
  bool exitReached(const AnimatorController::Transition& t, double prev, double cur, bool first) const;
  bool conditionsHold(const AnimatorController::Transition& t) const;
  void take(const AnimatorController::Transition& t);
  void pose() const;  // applies the current state's tracks at the current clip time

  // Mutable so that read access on a never-enabled animator can bind lazily.
  mutable const AnimatorController* bound_ = nullptr;
  mutable std::vector<char> values_;  // bools and set triggers, by parameter index
  mutable int state_ = -1;
  mutable double stateTime_ = 0;
  mutable bool enteredFresh_ = true;  // no time has passed in the state yet: events at 0 still due
  mutable std::uint64_t epoch_ = 0;   // bumps on every restart; an event that restarts us ends the update
  std::vector<std::string> reportedMissing_;
  // The parts the current state's tracks name, found once and kept until the state, the controller (a
  // restart) or anything below this object changes; nullptr for a part it does not have.
  mutable std::vector<Transform*> parts_;
  mutable int partsState_ = -1;
  mutable std::uint64_t partsEpoch_ = 0;
  mutable std::uint64_t partsVersion_ = 0;
};

}  // namespace tri
