/*
 * Logs what a demo scene is doing, so a run can be followed from its log lines. Start logs the
 * message and takes the first tilt reading; Update counts frames and, when asked, echoes the
 * frame's input. The operations named in describe() are how buttons and input scripts reach
 * Report, Reload and Quit.
 */
#include "app/DemoReporter.h"

#include <sstream>

#include "platform/core/Log.h"
#include "platform/present/Input.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"

namespace tri {

void DemoReporter::describe(Describe<DemoReporter>& d) {
  d.field("message", &DemoReporter::message)
      .field("echoInput", &DemoReporter::echoInput)
      .call("Report", &DemoReporter::Report)
      .call("Reload", &DemoReporter::Reload)
      .call("Quit", &DemoReporter::Quit);
}

void DemoReporter::Start() {
  // Takes the starting tilt as the baseline, so echo() logs a tilt line only after a change, not
  // for a device that already rests at an angle.
  lastTilt_ = Input::acceleration();
  if (!message.empty()) Debug::log(message);
}

void DemoReporter::Update() {
  ++updates_;
  if (echoInput) echo();
}

void DemoReporter::echo() {
  // Indexed by the phase's numeric value, so the order must match the touch phase enum.
  static const char* const kPhases[] = {"began", "moved", "stationary", "ended", "canceled"};
  for (const Touch& t : Input::touches()) {
    std::ostringstream line;
    line << "touch " << t.fingerId << ' ' << kPhases[static_cast<int>(t.phase)] << ' ' << t.position.x << ' '
         << t.position.y << " moved by " << t.deltaPosition.x << ' ' << t.deltaPosition.y;
    Debug::log(line.str());
  }
  if (Input::backKeyDown()) Debug::log("back");
  Vector3 tilt = Input::acceleration();
  if (tilt != lastTilt_) {
    std::ostringstream line;
    line << "tilt " << tilt.x << ' ' << tilt.y << ' ' << tilt.z;
    Debug::log(line.str());
    lastTilt_ = tilt;
  }
}

void DemoReporter::Report(int value) {
  Debug::log("report " + std::to_string(value) + " after " + std::to_string(updates_) + " updates");
}

void DemoReporter::Reload() {
  Debug::log("reloading");
  SceneManager::reloadCurrent();
}

void DemoReporter::Quit() {
  Debug::log("quitting");
  Engine::current().requestQuit();
}

}  // namespace tri
