/*
 * Counts a revive offer down on a text label. Each enabling starts again at 10; each update takes
 * off the frame's time and shows whole seconds, and at zero the gameplay controller starts the
 * mission's failure and the panel two levels above is hidden.
 */
#include "mission/CounterReviveScript.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "mission/GameplayScriptNew.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/present/ui/UIGraphics.h"

namespace tri {

namespace {
// A float as a player reads it: no trailing zeros ("10", "9.5").
std::string numberText(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
  return buf;
}

Transform& parentOf(Transform& t) {
  if (!t.parent()) throwMissingReference("the revive panel two levels above the countdown label is missing");
  return *t.parent();
}
}  // namespace

void CounterReviveScript::describe(Describe<CounterReviveScript>&) {}

void CounterReviveScript::OnEnable() {
  time = 10;
  getComponent<Text>()->setText(numberText(time));
}

void CounterReviveScript::Update() {
  time = time - Time::deltaTime();
  // Truncation drops the fraction: 9.98 shows as 9, and the label reads 0 during the last second.
  timee = static_cast<std::int32_t>(std::trunc(time));
  getComponent<Text>()->setText(std::to_string(timee));
  if (time <= 0) {
    scene().findFirst<GameplayScriptNew>()->GameFailforAdsCalling();
    parentOf(parentOf(transform())).gameObject().setActive(false);
  }
}

}  // namespace tri
