/*
 * Small steps on scene objects and handle lists, together with checks that test a scene's fields.
 * The steps act at once and throw or log a warning when an object is missing; the checks change
 * nothing in the scene, return false at the first problem and leave a message naming the field in
 * `error`.
 */
#include "menu/MenuCommon.h"

#include <set>

#include "platform/core/EngineCore.h"
#include "platform/core/ListChecks.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Transform.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioSource.h"

namespace tri::menu {

void hideAll(const std::vector<Handle<GameObject>>& list) {
  for (const auto& entry : list) entry->setActive(false);
}

void setShown(const std::vector<Handle<GameObject>>& list, int index, bool shown, const char* field) {
  // The negative test comes first because a cast of -1 to size_t would give a huge number. With 6
  // entries, index 5 is the last one accepted and index 6 throws with "has no entry 6 (it holds
  // 6)".
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throwMissingReference(std::string("field '") + field + "' has no entry " + std::to_string(index) + " (it holds " +
                          std::to_string(list.size()) + ")");
  list[static_cast<std::size_t>(index)]->setActive(shown);
}

void playClose(GameObject& owner, int childIndex) {
  owner.transform().getChild(childIndex).gameObject().getComponent<Animator>()->setBool("Close", true);
}

AudioSource* namedAudio(const Component& caller, const char* name) {
  Ptr<GameObject> object = caller.scene().findObject(name);
  // A missing object and an object without the component both end as a null source, so one warning
  // covers the two cases.
  Ptr<AudioSource> source = object ? object->getComponent<AudioSource>() : nullptr;
  if (!source)
    Debug::logWarning("menu: " + caller.displayName() + ": no active object '" + name +
                      "' with an AudioSource in the scene; its sound is skipped");
  return source.get();
}

namespace {
struct RunWarnings {
  std::set<std::string> given;
};
}  // namespace

void warnOncePerRun(const std::string& key, const std::string& text) {
  // insert reports true only for a key not yet in the set; a later call with the same key is
  // dropped even when its text differs.
  if (perRunState<RunWarnings>().given.insert(key).second) Debug::logWarning(text);
}

std::string buildSetting(const char* key) { return EngineCore::current().settings().getString(key, ""); }

bool checkList(const std::vector<Handle<GameObject>>& list, std::size_t needed, const char* field, std::string& error) {
  // Every entry, not only the first `needed`: hiding a whole list touches each of them.
  return requireEntries(list, needed, field, error) && requireEntries(list, list.size(), field, error);
}

bool checkCloseChild(const Handle<GameObject>& object, int childIndex, const char* field, std::string& error) {
  if (!checkSet(object, field, error)) return false;
  const Transform& t = object->transform();
  // The count is tested before getChild, so a child index past the end is reported here and not
  // looked up: one child and index 1 already fail.
  if (t.childCount() <= childIndex || !t.getChild(childIndex).gameObject().getComponent<Animator>()) {
    error = std::string("field '") + field + "': '" + object->path() + "' needs a child " + std::to_string(childIndex) +
            " with an Animator (bool \"Close\") for its closing animation";
    return false;
  }
  return true;
}

bool checkSet(const HandleBase& object, const char* field, std::string& error) {
  if (object) return true;
  error = std::string("field '") + field + "' is not set";
  return false;
}

}  // namespace tri::menu
