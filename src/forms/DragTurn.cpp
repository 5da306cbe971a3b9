/*
 * Each late update scales the pad's horizontal drag to degrees and passes them to turn(), which
 * steers the flight control or the transform.
 */
#include "forms/DragTurn.h"

#include "forms/MoveCarScript.h"
#include "platform/core/GameObject.h"
#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/readymade/TouchPad.h"

namespace tri {

void DragTurn::describe(Describe<DragTurn>& d) {
  d.field("touchPad", &DragTurn::touchPad).field("xSpeed", &DragTurn::xSpeed).call("turn", &DragTurn::turn);
}

void DragTurn::turn(float degrees) {
  if (degrees == 0) return;
  if (auto flight = getComponent<MoveCarScript>(); flight && flight->enabled()) {
    // Heading and reference move together, since the flight eases the one toward a target built on
    // the other; 350 plus 20 wraps to 10.
    flight->curYValue = math::wrap360(flight->curYValue + degrees);
    MoveCarScript::yInitialVal = flight->curYValue;
    return;
  }
  Transform& t = transform();
  t.setRotation(math::euler(0, degrees, 0) * t.rotation());
}

void DragTurn::LateUpdate() {
  if (!touchPad) touchPad = scene().findFirst<TouchPad>();
  TouchPad* pad = touchPad.get();
  if (!pad || !pad->enabled()) return;
  turn(pad->dragDelta().x * xSpeed);
}

}  // namespace tri
