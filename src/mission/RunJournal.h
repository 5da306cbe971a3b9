#pragma once
// What this run of the program did with the game: the missions played, won and lost, the robots
// bought and the rewards paid, in the order they happened. The components note each event where it
// happens; the program's end reads it to tell the player in one line what the run came to.
#include <vector>

namespace tri::mission {

struct RunJournal {
  struct Played {
    int mission = 0;  // the mission number the set-up played (1 for an endless run)
    int robot = 0;    // the robot number it played with
    bool endless = false;
  };
  struct Bought {
    int robot = 0;
    int price = 0;
  };
  std::vector<Played> played;
  std::vector<int> won;              // mission numbers, one per win
  int lost = 0;                      // missions and endless runs that ended in a fail
  std::vector<int> endlessDistances;  // metres of each endless run that ended
  std::vector<Bought> bought;
  int rewards = 0;  // rewarded videos paid for
};

// The running engine's journal (one per run, gone with the engine).
RunJournal& journal();

}  // namespace tri::mission
