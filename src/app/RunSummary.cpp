/*
 * Builds the closing line of a run as text joined by semicolons: plays, wins, losses, purchases,
 * rewarded videos, cash, open missions and the state of the save. The first parts come from the
 * run's journal, the rest from the preference store, and neither is changed. GameRun::finish()
 * calls it after the last save and before the engine that owns both is destroyed, then prints the
 * line once the teardown has logged.
 */
#include "app/RunSummary.h"

#include <vector>

#include "platform/core/Log.h"
#include "platform/services/Prefs.h"

namespace tri {

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// Consecutive plays with the same robot go together: "missions 1 and 2 with robot 1", "an endless
// run (312 m) with robot 2".
std::string played(const mission::RunJournal& j) {
  if (j.played.empty()) return "played nothing";
  std::vector<std::string> groups;
  // Counts across all groups, because endlessDistances holds one entry per endless run in order,
  // not one per play.
  std::size_t endlessEnded = 0;
  for (std::size_t start = 0; start < j.played.size();) {
    const int robot = j.played[start].robot;
    std::size_t end = start;
    while (end < j.played.size() && j.played[end].robot == robot) ++end;
    std::vector<std::string> missions;
    std::vector<std::string> runs;
    // Within a group missions come before endless runs, whatever their order of play: mission 1,
    // an endless run of 312 m, then mission 2 read "missions 1 and 2 and an endless run (312 m)".
    for (std::size_t i = start; i < end; ++i) {
      if (!j.played[i].endless) {
        missions.push_back(std::to_string(j.played[i].mission));
        continue;
      }
      std::string run = "an endless run";
      // An endless run with no distance left in the journal is named without metres.
      if (endlessEnded < j.endlessDistances.size())
        run += " (" + std::to_string(j.endlessDistances[endlessEnded++]) + " m)";
      runs.push_back(run);
    }
    std::vector<std::string> parts;
    if (!missions.empty()) parts.push_back((missions.size() == 1 ? "mission " : "missions ") + listed(missions));
    parts.insert(parts.end(), runs.begin(), runs.end());
    groups.push_back(listed(parts) + " with robot " + std::to_string(robot));
    start = end;
  }
  // groups has at least one entry here, since an empty journal returned at the top.
  std::string line = "played " + groups.front();
  for (std::size_t i = 1; i < groups.size(); ++i) line += ", then " + groups[i];
  return line;
}

std::string won(const mission::RunJournal& j) {
  if (j.won.empty()) return "won nothing";
  std::vector<std::string> items;
  for (int m : j.won) items.push_back(std::to_string(m));
  return (j.won.size() == 1 ? "won mission " : "won missions ") + listed(items);
}

std::string bought(const mission::RunJournal& j) {
  if (j.bought.empty()) return "bought nothing";
  std::vector<std::string> items;
  for (const auto& b : j.bought) items.push_back("robot " + std::to_string(b.robot) + " for " + std::to_string(b.price));
  return "bought " + listed(items);
}

}  // namespace

std::string runSummary(const mission::RunJournal& j, const PrefsStore& prefs) {
  std::string line = "Summary: " + played(j) + "; " + won(j);
  if (j.lost > 0) line += "; lost " + std::to_string(j.lost);
  line += "; " + bought(j);
  if (j.rewards > 0) line += "; " + std::to_string(j.rewards) + " rewarded video" + (j.rewards == 1 ? "" : "s") + " paid";
  line += "; cash " + std::to_string(prefs.getInt("UserCash", 0));
  // Ten missions; "totalLevels" is one more once the last is won.
  int open = prefs.getInt("UnlockAllLevels", 0) == 1 ? 10 : prefs.getInt("totalLevels", 1);
  // Keeps the number within 1 to 10: a stored 11, reached once the last mission is won, shows as
  // 10, and 0 shows as 1.
  open = open < 1 ? 1 : open > 10 ? 10 : open;
  line += open == 1 ? ", mission 1 open" : ", missions 1 to " + std::to_string(open) + " open";
  // The order of the tests below matters: a store that may not save is reported first, even if
  // nothing changed, and "unchanged" is said only when no change is pending and no save took
  // place.
  const std::string file = "'" + printable(prefs.file().string()) + "'";
  if (!prefs.savesAllowed())
    line += "; progress NOT saved: this run could not own " + file + " (see the prefs: lines)";
  else if (prefs.hasUnsavedChanges())
    line += "; progress NOT saved in " + file + " (see the prefs: lines)";
  else if (prefs.saveCount() == 0)
    line += "; nothing to save, " + file + " unchanged";
  else
    line += "; progress saved in " + file;
  return line;
}

}  // namespace tri
