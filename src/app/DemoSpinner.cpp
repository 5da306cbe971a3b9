#include "app/DemoSpinner.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tri {

void DemoSpinner::describe(Describe<DemoSpinner>& d) {
  d.field("speed", &DemoSpinner::speed).field("axis", &DemoSpinner::axis);
}

void DemoSpinner::Update() {
  // A zero axis would make a NaN rotation that spreads to every child.
  if (axis == Vector3(0, 0, 0) || speed == 0) return;
  transform().rotate(axis, speed * Time::deltaTime(), Space::Self);
}

}  // namespace tri
