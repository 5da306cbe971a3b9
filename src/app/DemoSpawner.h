#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// Copies `template` `count` times, one every `interval` seconds of game time, each `offset`
// further from this object, and removes every copy `lifetime` seconds after it appeared.
// Logs "spawned N" for the N-th copy.
class DemoSpawner : public Behaviour {
 public:
  TemplateRef templ;
  int count = 3;
  float interval = 0.5f;
  float lifetime = 1.0f;
  Vector3 offset{1, 0, 0};

  static void describe(Describe<DemoSpawner>& d);
  void Start() override;
  void Spawn();

 private:
  bool check(std::string& error);
  int spawned_ = 0;
};

}  // namespace tri
