/*
 * Maps keyboard keys to stick movement, clicks, holds and the back key, as listed in the settings.
 * fromSettings checks each entry and skips a bad one with a warning, keeping the rest. key() acts
 * at once on clicks and back, but for sticks and holds it mainly records which keys are down.
 * applyStick and applyHolds turn those records into input for the current scene, so they must be
 * called regularly after key events. releaseAll forgets all keys held.
 */
#include "app/viewer/KeyBindings.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Settings.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "platform/runtime/Engine.h"
#include "platform/scene/SceneManager.h"

namespace tri::viewer {

KeyBindings KeyBindings::fromSettings(const Settings& settings) {
  KeyBindings kb;
  nlohmann::json table = nlohmann::json::parse(settings.getJson("viewer.keys"), nullptr, false);
  // Text that does not parse, or an object where the setting is absent, means no bindings and no
  // warning. An object really written under viewer.keys goes on to the warning below.
  if (table.is_discarded() || (table.is_object() && !settings.has("viewer.keys"))) return kb;  // no table
  if (!table.is_array()) {
    Debug::logWarning("viewer: settings.json: viewer.keys is not a list; the keyboard does nothing");
    return kb;
  }
  for (std::size_t i = 0; i < table.size(); ++i) {
    const auto& e = table[i];
    std::string where = "viewer: settings.json: viewer.keys[" + std::to_string(i) + "]: ";
    if (!e.is_object() || !e.contains("key") || !e["key"].is_string()) {
      Debug::logWarning(where + "needs a \"key\" name; entry skipped");
      continue;
    }
    KeyBinding b;
    std::string name = e["key"].get<std::string>();
    // A NUL inside the name would end it early and bind the key named by its first part.
    b.key = name.find('\0') == std::string::npos ? SDL_GetKeyFromName(name.c_str()) : SDLK_UNKNOWN;
    if (b.key == SDLK_UNKNOWN) {
      Debug::logWarning(where + "unknown key '" + printable(name, 40) + "'; entry skipped");
      continue;
    }
    // One action per entry: an entry that names two could only be a mistake, whichever we guessed.
    const int actions = static_cast<int>(e.contains("stick")) + static_cast<int>(e.contains("click")) +
                        static_cast<int>(e.contains("hold")) + static_cast<int>(e.contains("back"));
    // An entry with both "click" and "back" counts 2 and is skipped, as is one with neither these
    // nor "stick" or "hold".
    if (actions != 1) {
      Debug::logWarning(where + (actions == 0 ? "needs \"stick\", \"click\", \"hold\" or \"back\"; entry skipped"
                                              : "names more than one of \"stick\", \"click\", \"hold\" and \"back\"; "
                                                "entry skipped"));
      continue;
    }
    if (e.contains("stick")) {
      const auto& s = e["stick"];
      if (!s.is_array() || s.size() != 2 || !s[0].is_number() || !s[1].is_number()) {
        Debug::logWarning(where + "\"stick\" must be [horizontal, vertical]; entry skipped");
        continue;
      }
      // Clamped as doubles: a number beyond a float's range must not be converted first.
      auto axis = [](const nlohmann::json& v) { return static_cast<float>(std::clamp(v.get<double>(), -1.0, 1.0)); };
      b.kind = KeyBinding::Kind::Stick;
      // Each axis is limited by itself: [0.5, -3] becomes (0.5, -1).
      b.stick = {axis(s[0]), axis(s[1])};
    } else if (e.contains("click") || e.contains("hold")) {
      // Exactly one action is present by now, so in this branch no "click" means "hold".
      const bool hold = !e.contains("click");
      const auto& c = e[hold ? "hold" : "click"];
      std::vector<std::string> paths;
      // One bad item spoils the whole list: ["Menu/Play", 7] collects a path but clears allText,
      // and the entry is skipped rather than bound in part.
      bool allText = c.is_string() || c.is_array();
      if (c.is_string()) paths.push_back(c.get<std::string>());
      if (c.is_array())
        for (const auto& p : c) {
          if (p.is_string() && !p.get_ref<const std::string&>().empty())
            paths.push_back(p.get<std::string>());
          else
            allText = false;
        }
      if (paths.empty() || !allText) {
        Debug::logWarning(where + (hold ? "\"hold\"" : "\"click\"") + " must name object paths; entry skipped");
        continue;
      }
      b.kind = hold ? KeyBinding::Kind::Hold : KeyBinding::Kind::Click;
      b.paths = std::move(paths);
    } else {
      const auto& back = e["back"];
      if (!back.is_boolean() || !back.get<bool>()) {
        Debug::logWarning(where + "\"back\" must be true; entry skipped");
        continue;
      }
      b.kind = KeyBinding::Kind::Back;
    }
    // The order of the settings is kept, and a key may appear in several entries; key() then runs
    // them in this order.
    kb.bindings_.push_back(std::move(b));
  }
  return kb;
}

// Returns whether the key has a binding, even if nothing happened: a release, a repeat or a
// missing scene still gives true.
bool KeyBindings::key(Engine& engine, SDL_Keycode key, bool down, bool repeat) {
  bool bound = false;
  for (const KeyBinding& b : bindings_) {
    if (b.key != key) continue;
    bound = true;
    if (b.kind == KeyBinding::Kind::Stick) {
      // A key is listed once, however many repeats or stick entries it has, so a single release
      // removes it.
      auto it = std::find(held_.begin(), held_.end(), key);
      if (down && it == held_.end()) held_.push_back(key);
      if (!down && it != held_.end()) held_.erase(it);
      continue;
    }
    // There is no `continue` at the end of this block: the first press of a hold key also goes on
    // to click its path below, and applyHolds takes over from there.
    if (b.kind == KeyBinding::Kind::Hold) {
      auto it = std::find(holding_.begin(), holding_.end(), key);
      if (down && it == holding_.end()) holding_.push_back(key);
      if (!down && it != holding_.end()) holding_.erase(it);
    }
    // Clicks and back happen once per press, not on release or auto-repeat.
    if (!down || repeat) continue;
    if (b.kind == KeyBinding::Kind::Back) {
      Input::queueBackKey();
      continue;
    }
    Scene* scene = engine.scenes().current();
    if (!scene) continue;
    for (const std::string& path : b.paths) {
      // Paths are alternatives in order of preference: only the first one found active is clicked.
      // With ["Shop/Close", "Menu/Play"], Play is clicked only while Close is missing or inactive.
      Ptr<GameObject> o = scene->findPath(path);
      if (!o || !o->activeInHierarchy()) continue;
      // Whatever covers the button takes the click instead, as it would from a finger; that is no error.
      UI::clickPath(*scene, path);
      break;
    }
  }
  return bound;
}

void KeyBindings::applyStick(Engine& engine) {
  glm::vec2 d(0, 0);
  for (const KeyBinding& b : bindings_)
    if (b.kind == KeyBinding::Kind::Stick && std::find(held_.begin(), held_.end(), b.key) != held_.end()) d += b.stick;
  // Keys add up, then each axis is clamped: two keys pushing right give 2, cut to 1. A diagonal
  // stays (1, 1) and is not shortened to length 1.
  d = glm::clamp(d, glm::vec2(-1), glm::vec2(1));
  // Taken from the keys and not from `d`: left and right together sum to zero, yet the stick is
  // held at its centre rather than released.
  bool hold = !held_.empty();
  Scene* scene = engine.scenes().current();
  Joystick* stick = scene ? scene->findFirst<Joystick>().get() : nullptr;
  // A new scene's stick starts released, so keys still held through a load take hold of it again.
  if (hold == stickHeld_ && d == lastStick_ && stick == lastJoystick_.get()) return;
  lastJoystick_ = stick;
  // An idle keyboard leaves the stick alone, so it does not release one that something else is
  // moving. With no stick in the scene, stickHeld_ keeps its old value until one appears.
  if (!stick || (!hold && !stickHeld_)) return;
  if (hold)
    stick->holdAt(d.x, d.y);
  else
    stick->releaseStick();
  stickHeld_ = hold;
  lastStick_ = d;
}

// Paths are looked up again on every call, so if the held object becomes inactive while the key is
// down, the hold moves to the entry's next active path.
void KeyBindings::applyHolds(Engine& engine) {
  if (holding_.empty()) return;
  Scene* scene = engine.scenes().current();
  if (!scene) return;
  for (const KeyBinding& b : bindings_) {
    if (b.kind != KeyBinding::Kind::Hold || std::find(holding_.begin(), holding_.end(), b.key) == holding_.end())
      continue;
    for (const std::string& path : b.paths) {
      Ptr<GameObject> o = scene->findPath(path);
      if (!o || !o->activeInHierarchy()) continue;
      UI::holdPath(*scene, path);
      break;
    }
  }
}

// Only the lists are cleared. The joystick itself is let go by the next applyStick, which finds no
// key held while stickHeld_ is still true.
void KeyBindings::releaseAll() {
  held_.clear();
  holding_.clear();
}

}  // namespace tri::viewer
