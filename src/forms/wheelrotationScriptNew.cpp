/*
 * Each frame turns the object by speed times the frame time: at 500, a 0.02 second frame gives 10
 * degrees.
 */
#include "forms/wheelrotationScriptNew.h"

#include "platform/core/Time.h"
#include "platform/core/Transform.h"

namespace tri {

void wheelrotationScriptNew::describe(Describe<wheelrotationScriptNew>& d) {
  d.field("speed", &wheelrotationScriptNew::speed);
}

void wheelrotationScriptNew::Update() { transform().rotate(Vector3(0, 0, 1), speed * Time::deltaTime(), Space::Self); }

}  // namespace tri
