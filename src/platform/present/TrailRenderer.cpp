/*
 * Lists the trail's four settings for reflection under their names; nothing is drawn or computed
 * here.
 */
#include "platform/present/TrailRenderer.h"

namespace tri {

void TrailRenderer::describe(Describe<TrailRenderer>& d) {
  d.field("time", &TrailRenderer::time)
      .field("width", &TrailRenderer::width)
      .field("startColor", &TrailRenderer::startColor)
      .field("endColor", &TrailRenderer::endColor);
}

}  // namespace tri
