#pragma once
// A bar that shows a value between a minimum and a maximum (health bars, volume settings).
#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

// The value is kept inside [minValue, maxValue]: setting it clamps it, and changing either bound
// clamps the current value again, as mainstream engines do. A value read from a scene file outside
// the range reads back clamped. With integerSteps set the value is also rounded to the nearest integer.
// Scene fields: minValue, maxValue, value, integerSteps, interactable.
class Slider : public Behaviour {
 public:
  bool interactable = true;

  static void describe(Describe<Slider>& d);

  // Always within the bounds; the minimum while the bounds are crossed (max < min).
  float value() const;
  // Stores `v` clamped to the bounds; a value that is not a number is ignored.
  void setValue(float v);
  float minValue() const { return min_; }
  float maxValue() const { return max_; }
  // Both re-clamp the current value; a bound that is not finite is ignored.
  void setMinValue(float v);
  void setMaxValue(float v);
  bool integerSteps() const { return whole_; }
  void setWholeNumbers(bool on);
  // value() as a fraction 0..1 of the range, for drawing; 0 for an empty range.
  float normalizedValue() const;

 private:
  float clamp(float v) const;
  float min_ = 0;
  float max_ = 1;
  float value_ = 0;
  bool whole_ = false;
};

}  // namespace tri
