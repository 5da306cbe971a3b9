#pragma once
// Small steps that several mission components share: the click sound, the loading overlay, the
// interstitial request and checked access to the scene's ordered lists.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/Object.h"

namespace tri::mission {

// Plays the audio source of the scene object named "buttonclick" when "Sound" (read with
// `soundDefault`) is 1. A scene without that object or source skips the sound with one warning
// line: a button must never stop halfway because a sound is missing.
void playClickSound(const Component& caller, int soundDefault);

// Enables the image of the scene object named "Loading" and activates its first child. A missing
// overlay is skipped with one warning line so that the scene load that follows still happens.
void showLoadingOverlay(const Component& caller);

// The primary service's default placement when it is ready, else the interstitial of the first
// secondary ad service in the scene. The caller does not wait; a scene without the secondary
// service skips the advert with one warning line.
void requestInterstitial(const Component& caller);

// Reads of the persisted keys that may hold only some values. An older build or a hand-edited store
// may hold anything: a value outside reads as the read's default, with one warning per key and run,
// and stays stored until the game writes the key.
// "totalLevels", the unlocked-mission count: 1 or more (default 1).
int storedUnlockedCount();
// An on/off mark ("UnlockAllLevels", "Bus2Status", "Bus3Status"): 0 or 1 (default 0).
int storedMark(const std::string& key);

// Element `index` of one of the scene's lists; out of range throws MissingReferenceError (which
// the loop logs as one line naming the component and `what`) instead of reading outside the list.
template <class T>
T& entryAt(std::vector<T>& list, int index, const char* what) {
  if (index < 0 || static_cast<std::size_t>(index) >= list.size())
    throwMissingReference(std::string("field '") + what + "' has no entry " + std::to_string(index) + " (it holds " +
                          std::to_string(list.size()) + ")");
  return list[static_cast<std::size_t>(index)];
}

// Clamps a sum or product of stored integers into the store's 32-bit range: a hand-edited store
// must not overflow the cash or the unlock count.
inline int saturate(std::int64_t v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// True when `list` holds a non-empty element for the 1-based `number` of a robot or mission. Compares
// the number itself against the size: `number - 1` overflows for a stored INT_MIN.
template <class T>
bool hasNumber(const std::vector<T>& list, int number) {
  return number >= 1 && static_cast<std::size_t>(number) <= list.size() &&
         static_cast<bool>(list[static_cast<std::size_t>(number) - 1]);
}

}  // namespace tri::mission
