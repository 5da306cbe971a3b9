#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Reflection.h"

namespace tri {

class PathMover;

// Traffic stop on a vehicle that drives a path: it halts while the player or an enemy is inside
// its trigger volume, drives on 3 seconds after such a body has left, and blasts into debris when a
// bullet hits it. Children 1 to 4 are its wheels.
class StoppringTraffic : public Behaviour {
 public:
  TemplateRef pieces;  // debris copied in by the blast

  static void describe(Describe<StoppringTraffic>& d);

  void OnTriggerEnter(Collider& other) override;
  void OnTriggerExit(Collider& other) override;

  void PlayTraffic();
  void Blast();

 private:
  PathMover& mover();
  void spinWheels(bool on);
  bool checkScene(std::string& error);
};

}  // namespace tri
