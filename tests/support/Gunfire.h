#pragma once
// Real bullets for tests: a copy of a bullet template pushed from one point toward another with
// the guns' launch force, flown by the engine loop like any other.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Math.h"
#include "platform/core/Scene.h"
#include "platform/physics/Rigidbody.h"
#include "platform/scene/Assets.h"
#include "support/EngineFixture.h"

namespace tri::test {

inline TemplateRef bulletTemplate(EngineFixture& f, const std::string& name) {
  std::string error;
  TemplateRef t = f.engine().assets().loadTemplate(name, &error);
  EXPECT_TRUE(t) << error;
  return t;
}

inline GameObject& fireBullet(Scene& s, const TemplateRef& bullet, const Vector3& from, const Vector3& to) {
  const Vector3 dir = glm::normalize(to - from);
  GameObject& b = s.instantiate(bullet, from, math::lookRotation(dir));
  b.getComponent<Rigidbody>()->addForce(dir * 2800.0f, ForceMode::Force);
  return b;
}

// Steps frames until the bullet is gone (at most `frames`); true when it went.
inline bool flyOut(EngineFixture& f, GameObject& bullet, int frames = 150) {
  Handle<GameObject> h(bullet);
  for (int i = 0; i < frames && h; ++i) f.step();
  return !h;
}

}  // namespace tri::test
