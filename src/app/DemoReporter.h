#pragma once
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Math.h"
#include "platform/core/Reflection.h"

namespace tri {

// Says when the scene has started and answers operations called from buttons or input scripts.
class DemoReporter : public Behaviour {
 public:
  std::string message = "demo ready";  // logged in Start; nothing when empty
  bool echoInput = false;              // logs the touches, back key and tilt it sees each frame

  static void describe(Describe<DemoReporter>& d);
  void Start() override;
  void Update() override;
  // Logs "report VALUE after N updates", N counting this component's Update calls so far.
  void Report(int value);
  // Logs "reloading" and asks for the current scene again (served at the end of the frame).
  void Reload();
  // Logs "quitting" and asks the engine to stop after this frame.
  void Quit();

 private:
  void echo();
  int updates_ = 0;
  Vector3 lastTilt_{0, 0, 0};
};

}  // namespace tri
