#include <gtest/gtest.h>

#include "menu/MenuFixture.h"

namespace tri::test {
namespace {

using MenuLayout = MenuTest;

// What a player can press on each screen of the menu (the buttons of its topmost panel or dialog) is
// inside the screen and not hidden under something else; only the lock marks of locked missions
// cover their buttons, on purpose.
TEST_F(MenuLayout, EveryShownButtonOfEachScreenIsOnScreenAndTakesItsOwnClicks) {
  store("UserCash", 5000);
  auto check = [&](const std::string& top) {
    SCOPED_TRACE(top);
    int buttons = 0;
    for (Button* b : f.scene().findAll<Button>()) {
      if (!b->clickable()) continue;
      const GameObject& o = b->gameObject();
      if (o.path().rfind(top + "/", 0) != 0) continue;
      const Transform* parent = o.transform().parent();
      Ptr<GameObject> lock = parent ? f.scene().findPath(parent->gameObject().path() + "/Lock") : nullptr;
      if (lock && lock->activeInHierarchy()) continue;
      ++buttons;
      auto rect = UI::screenRect(o);
      ASSERT_TRUE(rect) << o.path();
      EXPECT_GE(rect->min.x, 0) << o.path();
      EXPECT_GE(rect->min.y, 0) << o.path();
      EXPECT_LE(rect->max.x, 1280) << o.path();
      EXPECT_LE(rect->max.y, 720) << o.path();
      Ptr<GameObject> hit = UI::hitTest(f.scene(), rect->centre());
      const GameObject* h = hit.get();
      while (h && h != &o) h = h->transform().parent() ? &h->transform().parent()->gameObject() : nullptr;
      EXPECT_EQ(h, &o) << o.path() << " is covered by " << (hit ? hit->path() : std::string("nothing"));
    }
    EXPECT_GT(buttons, 0);
  };
  arrive();
  check("Canvas/MainMenu");
  click("Canvas/MainMenu/Buttons/SettingsButton");
  check("Canvas/Settings");
  click("Canvas/Settings/Box/BackButton");
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/QuitButton");
  check("Canvas/ExitDialog");
  click("Canvas/ExitDialog/Box/NoButton");
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/PlayButton");
  check("Canvas/Shop/Box");
  click("Canvas/Shop/Box/RightButton");
  check("Canvas/Shop/Box");
  click("Canvas/Shop/Box/BuyButton");
  check("Canvas/Shop/BuyDialog");
  click("Canvas/Shop/BuyDialog/Box/NoButton");
  f.stepSeconds(1.05f);
  click("Canvas/Shop/Box/LeftButton");
  click("Canvas/Shop/Box/SelectButton");
  check("Canvas/Levels");
  arrive();
  check("Canvas/RateUsDialog");
}

}  // namespace
}  // namespace tri::test
