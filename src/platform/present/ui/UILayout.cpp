#include "platform/present/ui/UILayout.h"

#include <algorithm>
#include <cmath>

namespace tri {

void Canvas::describe(Describe<Canvas>& d) {
  d.field("referenceResolution", &Canvas::referenceResolution)
      .field("heightWeight", &Canvas::heightWeight)
      .field("expand", &Canvas::expand)
      .field("sortingOrder", &Canvas::sortingOrder);
}

float Canvas::scaleFactor(glm::vec2 screen) const {
  // A bad reference (0, negative, not a number) falls back to the default instead of dividing by it.
  auto usable = [](float v, float fallback) { return std::isfinite(v) && v > 0 ? v : fallback; };
  float rw = usable(referenceResolution.x, 1280), rh = usable(referenceResolution.y, 720);
  float sw = usable(screen.x, 1280), sh = usable(screen.y, 720);
  if (expand) return std::min(sw / rw, sh / rh);
  float m = std::isfinite(heightWeight) ? std::clamp(heightWeight, 0.0f, 1.0f) : 0.0f;
  // Blending in log space keeps a screen twice as wide and half as high at scale 1 for m = 0.5.
  float logScale = (1 - m) * std::log2(sw / rw) + m * std::log2(sh / rh);
  return std::exp2(logScale);
}

UIRect Canvas::rect(glm::vec2 screen) const {
  float s = scaleFactor(screen);
  return UIRect{{0, 0}, screen / s};
}

UIRect RectLayout::resolve(const UIRect& parent) const {
  glm::vec2 psize = parent.size();
  glm::vec2 amin = parent.min + glm::vec2(anchorMin.x, anchorMin.y) * psize;
  glm::vec2 amax = parent.min + glm::vec2(anchorMax.x, anchorMax.y) * psize;
  glm::vec2 piv(pivot.x, pivot.y);
  glm::vec2 size = (amax - amin) + glm::vec2(extraSize.x, extraSize.y);
  glm::vec2 anchorPoint = amin + (amax - amin) * piv;
  glm::vec2 pivotAt = anchorPoint + glm::vec2(anchorOffset.x, anchorOffset.y);
  glm::vec2 lo = pivotAt - size * piv;
  glm::vec2 hi = lo + size;
  // A negative size (extraSize shrinking a span past zero) still describes a rectangle.
  return UIRect{glm::min(lo, hi), glm::max(lo, hi)};
}

glm::vec2 RectLayout::pivotPoint(const UIRect& own) const { return own.min + own.size() * glm::vec2(pivot.x, pivot.y); }

void RectLayout::describe(Describe<RectLayout>& d) {
  d.field("anchorMin", &RectLayout::anchorMin)
      .field("anchorMax", &RectLayout::anchorMax)
      .field("anchorOffset", &RectLayout::anchorOffset)
      .field("extraSize", &RectLayout::extraSize)
      .field("pivot", &RectLayout::pivot);
}

}  // namespace tri
