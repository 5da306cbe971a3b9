#pragma once
// How the autoplay plays (--autoplay=STYLE[,STYLE...]).
#include <string>

namespace tri {

struct AutoplayStyle {
  // "fight": never fly to a finish zone; a mission is won by destroying every enemy.
  bool fight = false;
  // "tank": fight in the tank (implies fight).
  bool tank = false;
  // "person": plays as a person could (implies fight): reacts to what it saw about a quarter of a
  // second ago, its aim wanders by a few degrees, it presses buttons at most 8 times a second, it
  // knows only the enemies in its sight or on the minimap, and it gives up after 3 lost attempts.
  bool person = false;
};

// Reads "fight", "tank", "person" separated by commas into `style`; an error message naming the
// unknown word, empty when all were understood.
std::string parseAutoplayStyle(const std::string& text, AutoplayStyle& style);

}  // namespace tri
