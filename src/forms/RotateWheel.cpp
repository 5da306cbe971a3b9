/*
 * Each frame turns the wheel by rate times frame time: 1000 over 0.02 s gives -20 degrees.
 */
#include "forms/RotateWheel.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tri {

void RotateWheel::describe(Describe<RotateWheel>& d) { d.field("Speed", &RotateWheel::Speed); }

void RotateWheel::Update() {
  transform().rotate(Vector3(1, 0, 0), -static_cast<float>(Speed) * Time::deltaTime(), Space::Self);
}

}  // namespace tri
