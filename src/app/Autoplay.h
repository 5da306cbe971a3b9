#pragma once
// A player without a person: it plays the whole game from the menu, mission after mission, through
// the inputs a person has (clicks on UI elements by their path through the hit test, the on-screen
// stick, touches on the camera's touch pad). It reads the scene to decide (where the enemies are,
// which dialog is shown, what the labels say) but never calls game code: everything it does goes
// through the same input paths as an input script or the window.
//
// It runs at the start of every frame, before the engine reads that frame's input, as a frame-start
// hook of the engine (attach()), so any frame loop drives it: the headless runner or the window.
//
// Its plan: in the menu, open the shop, select the robot on display and pick the highest open
// mission; in a mission, confirm the objective, then either fly the bird to the finish zone (when
// one lies near the start) or walk toward the nearest enemy, turning the camera onto it, pressing
// the fire button while it is in sight and running across the enemies' aim; accept one revive per
// attempt; after a win press next, after a loss restart. One log line per mission outcome.
//
// Its style (AutoplayStyle) can forbid the flight to the finish ("fight": every enemy must go), put
// it in the tank, or make it play as a person could ("person"): it then acts on what it saw a
// reaction time ago, its aim wanders, its presses are rationed and it knows only the enemies in its
// sight or on the minimap, turning to look around when it knows of none.
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>

#include "app/AutoplayStyle.h"
#include "platform/core/Math.h"
#include "platform/core/Object.h"
#include "platform/core/Random.h"
#include "platform/present/Input.h"

namespace tri {

class Engine;
class Scene;
class GameObject;

class Autoplay {
 public:
  // Gives up after this many lost attempts of one mission (the run would never end otherwise).
  static constexpr int kMaxAttempts = 6;
  static constexpr int kMaxPersonAttempts = 3;
  static constexpr double kPersonReaction = 0.25;  // seconds of game time
  static constexpr double kPersonPressGap = 0.125;  // at most 8 presses a second
  static constexpr float kPersonWander = 3;         // degrees the person's aim wanders at most

  // `seed` varies the player's own choices (how long it runs one way while dodging); its own
  // generator, so the game's random source is left alone.
  Autoplay(Engine& engine, std::uint64_t seed, AutoplayStyle style = {});

  // Registers step() as a frame-start hook of the engine; the Autoplay must outlive the engine's
  // frames.
  void attach();
  // Looks at the current scene and queues this frame's input. Call before the engine reads input.
  void step();

  // Every mission up to the last one is won, or the player gave up; the next step() asks the engine
  // to quit, which ends the run after that frame.
  bool finished() const { return finished_; }
  // Finished with every mission won.
  bool wonAll() const { return finished_ && !gaveUp_; }

 private:
  struct FinishBox {
    Vector3 min, max;
  };
  struct Attempt {
    const Scene* scene = nullptr;
    Handle<GameObject> sceneMark;  // an object of that scene, to tell a reload from it
    int mission = 0;               // from the mission label; 0 until read
    double gameTime = 0;
    bool reported = false;
    bool reviveUsed = false;
    int flights = 0;                  // take-offs of the bird
    std::optional<FinishBox> finish;  // the finish zone near the start, when there is one
    bool finishLooked = false;
    // Getting unstuck: where the robot stood a while ago, and a sidestep in progress.
    Vector3 lastPlace{0, 0, 0};
    double lastPlaceTime = -1;
    double sidestepUntil = -1;
    float sidestepSign = 1;
    double strafeUntil = -1;  // running across the enemies' aim in one direction until then
    float strafeSign = 1;
    float healthLeft = 0;  // of all enemies, in the previous frame
    double lastHit = -1;   // game time when an enemy last lost health
    float lastFacing = 0;  // the tank's heading in the previous frame
    double lastFacingTime = -1;
    double lastPress = -1;  // the person's last press of the fire button
    bool tankAsked = false;
  };
  // What the player saw in one frame, for acting on it a reaction time later.
  struct Sight {
    double time = 0;
    bool known = false;  // an enemy to go for
    Vector3 aim{0, 0, 0};
    float distance = 0;
    bool inSight = false;
  };

  void menu(Scene& s);
  void gameplay(Scene& s);
  void drive(Scene& s);
  // Walks (robot) or drives (tank) toward the nearest enemy and shoots it once it is in sight.
  void fight(Scene& s, GameObject& body, bool tank);
  void fly(Scene& s, GameObject& bird);
  void report(Scene& s, const char* outcome);

  // A click through the hit test, at most one per quarter second of real time and not the same
  // element again for a little longer, so dialogs and panels have time to open and close.
  bool click(Scene& s, const std::string& path);
  void stick(Scene& s, float h, float v);
  void releaseStick(Scene& s);
  // Turns the orbit camera by `degrees` of yaw with a finger on the touch pad.
  void turnCamera(Scene& s, float degrees);
  // One event of the camera finger through the same input queue as a person's touches.
  void queueFinger(TouchPhase phase, glm::vec2 position);
  void liftFinger();
  // Whether `point` lies in a water volume (with a margin), where the robot must not walk.
  bool inWater(Scene& s, const Vector3& point) const;

  // The person's aim error at game time `t`, degrees: a slow wander within ±kPersonWander.
  float wander(double t) const;

  Engine& engine_;
  Random random_;
  AutoplayStyle style_;
  float wanderPhase_[2] = {0, 0};
  std::deque<Sight> seen_;
  bool finished_ = false;
  bool gaveUp_ = false;
  int missionCount_ = 0;  // mission buttons seen in the mission selection
  int attempts_ = 0;      // lost attempts of the mission being played
  int lastMission_ = 0;
  Attempt attempt_;
  double realTime_ = 0;
  double nextClickAt_ = 0;
  std::map<std::string, double> clickedAt_;
  bool stickHeld_ = false;
  bool fingerDown_ = false;
  glm::vec2 fingerStart_{0, 0};
  glm::vec2 finger_{0, 0};
};

}  // namespace tri
