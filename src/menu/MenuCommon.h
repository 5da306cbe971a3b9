#pragma once
// Steps the three menu components share: the panel list, close animations, the scene's named audio
// sources and the load-time checks of the lists that they index by fixed numbers.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"

namespace tri {
class AudioSource;
}

namespace tri::menu {

// Panel indices of the shared list `MSMLB`.
constexpr int kMainPanel = 0;
constexpr int kSettingsPanel = 1;
constexpr int kShopPanel = 2;
constexpr int kLevelPanel = 3;
constexpr int kModePanel = 6;
constexpr std::size_t kPanelCount = 7;

// Hides every entry of `list`.
void hideAll(const std::vector<Handle<GameObject>>& list);
// Shows or hides entry `index`; a missing entry throws MissingReferenceError naming `field`.
void setShown(const std::vector<Handle<GameObject>>& list, int index, bool shown, const char* field);

// Sets the bool "Close" on the Animator of child `childIndex` of `owner`: the closing animation of a
// panel or dialog. "Close" is never set back; the Animator starts over when the object is shown again.
void playClose(GameObject& owner, int childIndex);

// The AudioSource of the active scene object `name` ("MUSIC"); null with one warning line naming
// the caller when the scene has none, so the setting is still stored and its marks still shown.

AudioSource* namedAudio(const Component& caller, const char* name);

// Logs `text` as a warning the first time `key` is given in this run of the program; later calls with
// the same key say nothing. For a bad stored value that a step meets again and again (every settings
// press, every shop set-up): the player's log gets the news once, not once per press.
void warnOncePerRun(const std::string& key, const std::string& text);

// A text setting of the build ("build.adGameId", "build.privacyPolicy", ...); empty when unset.
std::string buildSetting(const char* key);

// Load-time check: `list` holds at least `needed` entries and none of the first `needed` is empty.
bool checkList(const std::vector<Handle<GameObject>>& list, std::size_t needed, const char* field, std::string& error);
// Load-time check: `object` is set and its child `childIndex` carries an Animator.
bool checkCloseChild(const Handle<GameObject>& object, int childIndex, const char* field, std::string& error);
// Load-time check: `object` is set.
bool checkSet(const HandleBase& object, const char* field, std::string& error);

}  // namespace tri::menu
