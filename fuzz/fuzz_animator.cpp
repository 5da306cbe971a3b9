// Animator controller files, parsed and then driven by an animator in a scene.
#include <fstream>

#include "FuzzSupport.h"
#include "platform/core/GameObject.h"
#include "platform/core/Scene.h"
#include "platform/present/Animator.h"
#include "platform/present/AnimatorController.h"
#include "platform/scene/SceneManager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tri;
  std::string error;
  auto controller = AnimatorController::parse(fuzz::text(data, size), "animators/fuzz.json", error);
  if (!controller) return 0;
  Engine& e = fuzz::engine();
  Scene& s = e.scenes().adopt(std::make_unique<Scene>("Fuzz", 0));
  GameObject& o = s.createObject("Animated");
  Animator& a = o.addComponent<Animator>();
  a.controller = controller;
  e.frame(0.25f);
  for (const auto& p : controller->parameters()) {
    // Bools get the opposite of their default, so a true default becomes false; every other type
    // is fired as a trigger.
    if (p.type == AnimatorController::ParamType::Bool)
      a.setBool(p.name, !p.defaultValue);
    else
      a.setTrigger(p.name);
  }
  // Eight steps of 0.25 s give two seconds of play after the parameters change.
  for (int i = 0; i < 8; ++i) e.frame(0.25f);
  // The engine outlives this input, so the scene is dropped before the next one.
  e.scenes().unload();
  return 0;
}
