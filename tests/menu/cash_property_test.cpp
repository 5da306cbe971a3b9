#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "menu/MenuFixture.h"
#include "platform/core/Transform.h"
#include "platform/present/Input.h"

namespace tri::test {
namespace {

// Thousands of seeded random presses through the real menu scene: taps on whatever button a finger can
// reach (or on any point of the screen), the back key, waits long enough for closes to run or a frame
// apart (double taps), and advert services that change their mind about readiness and results. Cash is
// never made from nothing nor lost: after every press it is the cash before plus 500 for each video
// that the services report watched to its end, minus the price of each robot that became owned in that
// press, and a robot becomes owned only by being paid for that way or through the unlock-all button.
class CashProperty : public MenuTest {
 public:
  // The buttons of the scene that a tap reaches now, leaving out the two that end the menu scene
  // (a mission button loads the gameplay scene, YES on the exit dialog quits).
  std::vector<GameObject*> reachableButtons() {
    std::vector<GameObject*> out;
    std::vector<Transform*> open;
    for (GameObject* root : f.scene().rootObjects()) open.push_back(&root->transform());
    while (!open.empty()) {
      Transform* t = open.back();
      open.pop_back();
      GameObject& o = t->gameObject();
      if (!o.activeSelf()) continue;
      Ptr<Button> b = o.getComponent<Button>();
      if (b && b->clickable() && !endsTheMenu(o) && reaches(o)) out.push_back(&o);
      for (Transform* c : t->children()) open.push_back(c);
    }
    return out;
  }
  // Whether a tap at the centre of `o` presses `o` itself (nothing covers it).
  bool reaches(GameObject& o) {
    std::optional<UIRect> r = UI::screenRect(o);
    Ptr<GameObject> hit = r ? UI::hitTest(f.scene(), r->centre()) : nullptr;
    return hit && buttonAbove(hit.get()) == o.getComponent<Button>().get();
  }
  static bool endsTheMenu(const GameObject& o) {
    const std::string p = o.path();
    return p.rfind("Canvas/Levels/Box/Grid/", 0) == 0 || p == "Canvas/ExitDialog/Box/YesButton";
  }
  static Button* buttonAbove(GameObject* o) {
    for (; o; o = o->transform().parent() ? &o->transform().parent()->gameObject() : nullptr)
      if (Ptr<Button> b = o->getComponent<Button>()) return b.get();
    return nullptr;
  }
  // A tap at `point` unless what it would press ends the menu scene; the path of the button pressed.
  std::string tapAt(glm::vec2 point) {
    Ptr<GameObject> hit = UI::hitTest(f.scene(), point);
    Button* b = hit ? buttonAbove(hit.get()) : nullptr;
    if (b && endsTheMenu(b->gameObject())) return "";
    UIClick c = UI::clickAt(f.scene(), point);
    return c.invoked ? c.button->gameObject().path() : "";
  }

  int finishedVideos() {
    return log.count("ads: primary: showed 'rewardedVideo': Finished") +
           log.count("ads: secondary: showed rewarded video: Finished");
  }
  std::vector<int> statuses() { return {stored("Bus2Status", 0), stored("Bus3Status", 0)}; }
};

TEST_F(CashProperty, RandomPressesBackKeysAndAdvertResultsNeverMakeNorLoseCash) {
  const char* results[] = {"Failed", "Skipped", "Finished"};
  const char* flags[] = {"ads.primary.defaultReady", "ads.primary.rewardedReady", "ads.secondary.rewardedLoaded",
                         "ads.secondary.interstitialReady"};
  const int prices[] = {1000, 2500};  // the scene's prices of robots 2 and 3
  int purchases = 0, rewards = 0, unlocks = 0;
  for (std::uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    freshRun();
    f.engine();
    std::mt19937 rng(seed);
    auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
    const int startCash[] = {0, 999, 1000, 2499, 3500, 7000};
    store("UserCash", startCash[rng() % 6]);
    arrive();
    for (int press = 0; press < 1000; ++press) {
      SCOPED_TRACE("press " + std::to_string(press));
      if (chance(8)) {
        AdSettings::override(flags[rng() % 4], chance(70) ? "true" : "false");
        AdSettings::override(chance(50) ? "ads.primary.rewardedResult" : "ads.secondary.rewardedResult",
                             results[rng() % 3]);
      }
      const int cashBefore = stored("UserCash", 0);
      const std::vector<int> ownedBefore = statuses();
      const int videosBefore = finishedVideos();

      std::string pressed;
      if (chance(3)) {
        Input::queueBackKey();
        f.step();
      } else {
        std::vector<GameObject*> buttons = reachableButtons();
        if (chance(10) || buttons.empty()) {
          const glm::vec2 size = Input::screenSize();
          pressed = tapAt({std::uniform_real_distribution<float>(0, size.x)(rng),
                           std::uniform_real_distribution<float>(0, size.y)(rng)});
        } else {
          // Most taps go to the shop's own buttons and dialogs when they are up, where the cash moves,
          // and stay in the shop more often than they leave it.
          std::vector<GameObject*> shopButtons;
          for (GameObject* o : buttons) {
            const std::string p = o->path();
            const bool leaves = p == "Canvas/Shop/Box/BackButton" || p == "Canvas/Shop/Box/SelectButton" ||
                                p.rfind("Canvas/Shop/Box/Modes/", 0) == 0;
            if (p.rfind("Canvas/Shop", 0) == 0 && (!leaves || chance(30))) shopButtons.push_back(o);
          }
          if (!shopButtons.empty() && chance(80)) buttons = shopButtons;
          GameObject& b = *buttons[rng() % buttons.size()];
          // Freeing both robots for nothing would end the buying early: that button is pressed rarely.
          if (b.name() != "UnlockAllButton" || b.path().rfind("Canvas/Shop", 0) != 0 || chance(3))
            pressed = tapAt(UI::screenRect(b)->centre());
        }
      }
      if (chance(40))
        f.stepSeconds(std::uniform_real_distribution<float>(0.1f, 1.3f)(rng));
      else
        f.step(1 + static_cast<int>(rng() % 3));

      const int cash = stored("UserCash", 0);
      const std::vector<int> owned = statuses();
      const int videos = finishedVideos() - videosBefore;
      const bool unlockAll = pressed == "Canvas/Shop/Box/UnlockAllButton";
      int paid = 0;
      for (int i = 0; i < 2; ++i) {
        if (ownedBefore[i] == 1) {
          ASSERT_EQ(owned[i], 1) << "robot " << i + 2 << " was taken back";
        } else if (owned[i] == 1) {
          if (unlockAll) {
            ++unlocks;
          } else {
            paid += prices[i];
            ++purchases;
          }
        }
      }
      ASSERT_GE(cash, 0) << log.dump();
      ASSERT_EQ(cash, cashBefore + 500 * videos - paid) << "after pressing '" << pressed << "'";
      ASSERT_FALSE(f.engine().prefs().hasKey("Bus1Status"));
      rewards += videos;

      // One panel takes the clicks: the main menu (with the settings over it), the shop, or the
      // mission selection (with the mode banner beside it); a shop dialog only while the shop shows.
      const std::vector<int> panels = panelsShown();
      const std::set<std::vector<int>> allowed = {{0}, {0, 1}, {2}, {3}, {3, 6}};
      ASSERT_TRUE(allowed.count(panels)) << ::testing::PrintToString(panels) << " after '" << pressed << "'";
      if (!active("Canvas/Shop")) {
        ASSERT_FALSE(active("Canvas/Shop/BuyDialog"));
        ASSERT_FALSE(active("Canvas/Shop/NotEnoughCashDialog"));
      }
      ASSERT_EQ(f.scene().name(), "MBL");
    }
    EXPECT_EQ(log.errors(), log.count("The ad failed to be shown.")) << log.dump();
  }
  // The walk reached what it is for: purchases, rewards and the free unlock all happened.
  EXPECT_GT(purchases, 0);
  EXPECT_GT(rewards, 0);
  EXPECT_GT(unlocks + purchases, 4);
}

}  // namespace
}  // namespace tri::test
