#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/RunSummary.h"
#include "platform/services/Prefs.h"
#include "support/EngineFixture.h"

namespace tri::test {
namespace {

// The words for what a run came to, and the three ways its progress can end up: nothing to save,
// saved, or not saved because another run owns the folder.
TEST(RunSummary, SaysWhatWasPlayedWonLostBoughtAndPaidAndWhereTheProgressIs) {
  const std::filesystem::path dir = uniqueTempDir("summary");
  const std::string file = (dir / "prefs.json").string();
  mission::RunJournal j;
  j.played = {{1, 1, false}, {2, 1, false}, {1, 2, true}, {3, 2, false}, {4, 1, false}};
  j.endlessDistances = {312};
  j.won = {1, 3};
  j.lost = 2;
  j.bought = {{3, 2500}};
  j.rewards = 2;
  {
    PrefsStore prefs(dir);
    EXPECT_EQ(runSummary(j, prefs),
              "Summary: played missions 1 and 2 with robot 1, then mission 3 and an endless run (312 m) with robot 2, "
              "then mission 4 with robot 1; won missions 1 and 3; lost 2; bought robot 3 for 2500; 2 rewarded videos "
              "paid; cash 0, mission 1 open; nothing to save, '" +
                  file + "' unchanged");
    prefs.setInt("UserCash", 700);
    prefs.setInt("totalLevels", 11);
    ASSERT_TRUE(prefs.save());
    const std::string saved = runSummary(mission::RunJournal{}, prefs);
    EXPECT_EQ(saved, "Summary: played nothing; won nothing; bought nothing; cash 700, missions 1 to 10 open; "
                     "progress saved in '" + file + "'");

    PrefsStore second(dir);  // a second run on the same folder while the first holds it
    EXPECT_NE(runSummary(mission::RunJournal{}, second).find("progress NOT saved: this run could not own '" + file),
              std::string::npos);
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tri::test
