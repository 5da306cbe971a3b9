// Every screen of both scenes as a player reaches it, checked with the font the window draws: no
// label's text runs out of its rectangle, and no two panels that take clicks at the same time lie
// over each other (one would swallow the other's presses). On a phone held sideways as much as on the
// reference screen: every button a player can press is on the screen and big enough for a finger,
// every text is big enough to read, and no two things the HUD shows at once lie over each other (a
// button over the minimap hides the map and takes the touches meant for it). Needs no display: the
// font is measured, not drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "app/viewer/FontAtlas.h"
#include "combat/TargetScript.h"
#include "combat/gunHandlerScriptEnemys.h"
#include "combat/policeChaseTargetScript.h"
#include "menu/MenuFixture.h"
#include "platform/present/Camera.h"
#include "platform/present/Rendering.h"
#include "platform/present/Input.h"
#include "platform/present/ui/UI.h"
#include "platform/readymade/Joystick.h"
#include "platform/readymade/Minimap.h"
#include "support/Gunfire.h"

namespace tri::test {
namespace {

#ifndef TRIMORPH_TEST_UI_FONT
#define TRIMORPH_TEST_UI_FONT "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

// A phone held sideways, in its own (CSS) pixels: 844 x 390 is a 6-inch phone, about 6.4 pixels a
// millimetre. Text below 11 of them is hard to read at arm's length; a button's shorter side below 32
// (5 mm) is easy to miss with a thumb.
constexpr glm::vec2 kPhone{844, 390};
constexpr float kSmallestText = 11;
constexpr float kSmallestButton = 32;

bool overlap(const UIRect& p, const UIRect& q) {
  return p.min.x < q.max.x && q.min.x < p.max.x && p.min.y < q.max.y && q.min.y < p.max.y;
}
bool below(const std::string& path, const std::string& root) { return path.rfind(root + "/", 0) == 0; }

class UiFit : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    if (!std::filesystem::exists(TRIMORPH_TEST_UI_FONT)) GTEST_SKIP() << "no UI font at " << TRIMORPH_TEST_UI_FONT;
    std::string why;
    font_ = viewer::FontAtlas::load(TRIMORPH_TEST_UI_FONT, &why);
    ASSERT_TRUE(font_) << "the UI font does not load (every glyph must fit the atlas): " << why;
  }

  // The labels that overflow and the live panels that overlap on the screen as it stands, for
  // phone-like landscape screens as well as the reference one.
  void check(const std::string& screen) {
    SCOPED_TRACE(screen);
    ++screens_;
    for (glm::vec2 size : {glm::vec2(1280, 720), kPhone, glm::vec2(2400, 1080)}) {
      Input::setScreenSize(size.x, size.y);
      labelsFit(screen, size);
      panelsApart(screen);
      buttonsReachable(screen, size);
      hudApart(screen, size);
    }
    Input::setScreenSize(1280, 720);
  }

  int screens_ = 0;
  std::unique_ptr<viewer::FontAtlas> font_;

 private:
  void labelsFit(const std::string& screen, glm::vec2 size) {
    UI::forEachDrawn(f.scene(), [&](GameObject& o, const UIRect& r) {
      Ptr<Text> t = o.getComponent<Text>();
      if (!t || !t->enabled() || t->text().empty()) return;
      Ptr<Canvas> canvas = UI::canvasOf(o);
      const float scale = canvas ? canvas->scaleFactor(size) : 1.0f;
      glm::vec2 need = font_->measure(t->text(), static_cast<float>(t->fontSize()) * scale);
      glm::vec2 have = r.size();
      EXPECT_LE(need.x, have.x + 1) << screen << " at " << size.x << "x" << size.y << ": '" << t->text()
                                    << "' in " << o.path() << " is " << need.x << " px wide in " << have.x;
      EXPECT_LE(need.y, have.y * 1.15f + 1) << screen << ": '" << t->text() << "' in " << o.path() << " is "
                                            << need.y << " px tall in " << have.y;
      if (size == kPhone) {
        EXPECT_GE(static_cast<float>(t->fontSize()) * scale, kSmallestText)
            << screen << " on a phone: '" << t->text() << "' in " << o.path() << " is drawn "
            << static_cast<float>(t->fontSize()) * scale << " px high";
      }
    });
  }

  // Every button that takes a press where it stands lies wholly on the screen, and on a phone it is
  // big enough for a thumb.
  void buttonsReachable(const std::string& screen, glm::vec2 size) {
    for (Button* b : f.scene().findAll<Button>()) {
      const GameObject& o = b->gameObject();
      if (!b->clickable()) continue;
      auto rect = UI::screenRect(o);
      if (!rect) continue;
      Ptr<GameObject> hit = UI::hitTest(f.scene(), rect->centre());
      if (!hit || (hit.get() != &o && !below(hit->path(), o.path()))) continue;
      EXPECT_TRUE(rect->min.x >= -1 && rect->min.y >= -1 && rect->max.x <= size.x + 1 && rect->max.y <= size.y + 1)
          << screen << " at " << size.x << "x" << size.y << ": " << o.path() << " runs off the screen (" << rect->min.x
          << "," << rect->min.y << ")-(" << rect->max.x << "," << rect->max.y << ")";
      if (size == kPhone) {
        EXPECT_GE(std::min(rect->size().x, rect->size().y), kSmallestButton)
            << screen << " on a phone: " << o.path() << " is " << rect->size().x << "x" << rect->size().y << " px";
      }
    }
  }

  // The HUD's pieces as a player sees them at once: each visible button (with its icon and label), the
  // minimap, the stick, the health bar and every visible panel or text of its own (with what is drawn on
  // it). None may lie over another, and each lies on the screen. What is see-through or hidden at rest
  // (the camera's touch pad, the hit marker between hits) is no piece, nor is an overlay that spans the
  // screen's whole width or height (the red edge of a hit is meant to lie over the rest).
  void hudApart(const std::string& screen, glm::vec2 size) {
    struct Piece {
      std::string path;
      UIRect box;
    };
    std::vector<Piece> pieces;
    auto shown = [](const GameObject& o) {
      if (auto img = o.getComponent<Image>(); img && img->enabled() && img->color.a > 0.001f) return true;
      if (auto t = o.getComponent<Text>(); t && t->enabled() && !t->text().empty() && t->color.a > 0.001f) return true;
      auto map = o.getComponent<Minimap>();
      return map && map->enabled();
    };
    UI::forEachDrawn(f.scene(), [&](GameObject& o, const UIRect& r) {
      Ptr<Canvas> canvas = UI::canvasOf(o);
      if (!canvas) return;
      const std::string hud = canvas->gameObject().path() + "/HUD";
      if (!below(o.path(), hud) || !shown(o)) return;
      if (r.size().x >= size.x - 1 || r.size().y >= size.y - 1) return;
      // A piece is the nearest button, slider, stick or map at or above the element, else the outermost
      // shown element it is drawn on.
      const GameObject* root = &o;
      for (const Transform* t = &o.transform(); t && t->gameObject().path() != hud; t = t->parent()) {
        const GameObject& p = t->gameObject();
        if (p.getComponent<Button>() || p.getComponent<Slider>() || p.getComponent<Joystick>() ||
            p.getComponent<Minimap>()) {
          root = &p;
          break;
        }
        if (shown(p)) root = &p;
      }
      auto it = std::find_if(pieces.begin(), pieces.end(), [&](const Piece& q) { return q.path == root->path(); });
      if (it == pieces.end())
        pieces.push_back({root->path(), r});
      else
        it->box = {glm::min(it->box.min, r.min), glm::max(it->box.max, r.max)};
    });
    for (std::size_t a = 0; a < pieces.size(); ++a) {
      const UIRect& p = pieces[a].box;
      EXPECT_TRUE(p.min.x >= -1 && p.min.y >= -1 && p.max.x <= size.x + 1 && p.max.y <= size.y + 1)
          << screen << " at " << size.x << "x" << size.y << ": " << pieces[a].path << " runs off the screen";
      for (std::size_t b = a + 1; b < pieces.size(); ++b)
        EXPECT_FALSE(overlap(p, pieces[b].box))
            << screen << " at " << size.x << "x" << size.y << ": " << pieces[a].path << " and " << pieces[b].path
            << " lie over each other on the HUD";
    }
  }

  // A panel is a child of a canvas; it is live when one of its buttons takes a click at its centre.
  // Its extent is the box round those buttons.
  void panelsApart(const std::string& screen) {
    struct Live {
      std::string path;
      UIRect box;
    };
    std::vector<Live> live;
    for (Canvas* canvas : f.scene().findAll<Canvas>()) {
      if (!canvas->isActiveAndEnabled()) continue;
      const Transform& root = canvas->transform();
      for (std::size_t i = 0; i < root.childCount(); ++i) {
        GameObject& panel = root.getChild(i).gameObject();
        if (!panel.activeInHierarchy()) continue;
        bool any = false;
        UIRect box;
        for (Button* b : f.scene().findAll<Button>()) {
          const GameObject& o = b->gameObject();
          if (!b->clickable() || o.path().rfind(panel.path() + "/", 0) != 0) continue;
          auto rect = UI::screenRect(o);
          if (!rect) continue;
          Ptr<GameObject> hit = UI::hitTest(f.scene(), rect->centre());
          if (!hit || hit->path().rfind(panel.path() + "/", 0) != 0) continue;
          box = any ? UIRect{glm::min(box.min, rect->min), glm::max(box.max, rect->max)} : *rect;
          any = true;
        }
        if (any) live.push_back({panel.path(), box});
      }
    }
    for (std::size_t a = 0; a < live.size(); ++a)
      for (std::size_t b = a + 1; b < live.size(); ++b) {
        EXPECT_FALSE(overlap(live[a].box, live[b].box)) << screen << ": " << live[a].path << " and " << live[b].path
                              << " both take clicks over the same place";
      }
  }

};

TEST_F(UiFit, EveryMenuScreenFitsItsLabelsAndKeepsItsLivePanelsApart) {
  store("UserCash", 5000);
  arrive();
  check("main menu");
  click("Canvas/MainMenu/Buttons/SettingsButton");
  check("settings");
  click("Canvas/Settings/Box/BackButton");
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/RateButton");
  check("rate dialog");
  click("Canvas/RateUsDialog/Box/LaterButton");
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/QuitButton");
  check("exit dialog");
  click("Canvas/ExitDialog/Box/NoButton");
  f.stepSeconds(1.05f);
  click("Canvas/MainMenu/Buttons/PlayButton");
  check("shop, robot 1");
  for (int robot = 2; robot <= 3; ++robot) {
    click("Canvas/Shop/Box/RightButton");
    check("shop, robot " + std::to_string(robot) + " locked");
  }
  click("Canvas/Shop/Box/BuyButton");
  check("buy dialog");
  click("Canvas/Shop/BuyDialog/Box/YesButton");
  f.stepSeconds(1.05f);
  check("shop, robot 3 bought");
  click("Canvas/Shop/Box/SelectButton");
  check("mission selection");
  // The back key over the mission selection opens the exit dialog; NO must leave one screen behind.
  Input::queueBackKey();
  f.step();
  click("Canvas/ExitDialog/Box/NoButton");
  f.stepSeconds(1.05f);
  check("back and NO from the mission selection");
  if (f.scene().findPath("Canvas/Levels")->activeInHierarchy()) {
    click("Canvas/Levels/BackButton");
    f.stepSeconds(1.05f);
    check("the mission selection's BACK after that");
  }
  freshRun();
  store("totalLevels", 11);
  arrive();
  click("Canvas/MainMenu/Buttons/PlayButton");
  click("Canvas/Shop/Box/SelectButton");
  check("mission selection, every mission open");
  EXPECT_GE(screens_, 12);
}

TEST_F(UiFit, EveryMissionScreenFitsItsLabelsAndKeepsItsLivePanelsApart) {
  loadGameplay();
  f.step();
  check("objective dialog");
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(2.5f);
  check("robot in play");
  click("Canvas/HUD/Controls/RobotPanel/TankButton");
  f.stepSeconds(2.5f);
  check("tank in play");
  click("Canvas/HUD/Controls/TankPanel/RobotButton");
  f.stepSeconds(2.5f);
  click("Canvas/HUD/Controls/RobotPanel/BirdButton");
  f.stepSeconds(2.5f);
  check("bird in play");
  click("Canvas/HUD/PauseButton");
  f.step();
  check("pause dialog");
  click("Canvas/PauseDialog/Panel/ResumeButton");
  f.step(3);
  gameplay().GameFailforAdsCalling();
  f.stepSeconds(3.2f);
  check("fail dialog");
  freshRun();
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(2.5f);
  gameplay().GameCompleteforAdsCalling();
  f.stepSeconds(3.2f);
  check("complete dialog");
  // The reward is shown as cash is everywhere else: the coin, then the amount beside it, both in the
  // reward's box, at every screen size and for the widest reward (the last mission's).
  object("Canvas/GameCompleteDialog/RewardCash").getComponent<Text>()->setText("5000");
  for (glm::vec2 size : {glm::vec2(1280, 720), kPhone, glm::vec2(2400, 1080)}) {
    SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
    Input::setScreenSize(size.x, size.y);
    auto box = UI::screenRect(object("Canvas/GameCompleteDialog/RewardBox"));
    auto coin = UI::screenRect(object("Canvas/GameCompleteDialog/RewardBox/Coin"));
    auto amount = UI::screenRect(object("Canvas/GameCompleteDialog/RewardCash"));
    ASSERT_TRUE(box && coin && amount);
    const Image& picture = *object("Canvas/GameCompleteDialog/RewardBox/Coin").getComponent<Image>();
    EXPECT_TRUE(picture.enabled() && picture.sprite == "ui/coin");
    const float scale = UI::canvasOf(object("Canvas/GameCompleteDialog"))->scaleFactor(size);
    const float textWidth = font_->measure("5000", 40 * scale).x;
    const float textLeft = amount->centre().x - textWidth / 2;
    EXPECT_LT(coin->max.x, textLeft) << "the coin stands left of the amount, clear of it";
    EXPECT_GT(textLeft - coin->max.x, 4 * scale) << "with a gap between";
    EXPECT_LT(std::abs(coin->centre().y - amount->centre().y), 2) << "on the amount's line";
    for (const UIRect* r : {&*coin, &*amount})
      EXPECT_TRUE(r->min.x >= box->min.x && r->max.x <= box->max.x && r->min.y >= box->min.y && r->max.y <= box->max.y);
  }
  Input::setScreenSize(1280, 720);
  freshRun();
  store("SelectedMode", 2);
  loadGameplay();
  f.step();
  check("endless run's objective");
  EXPECT_EQ(text("Canvas/ObjectiveDialog/Objective").find("enem"), std::string::npos)
      << "the endless run tells its own goal: " << text("Canvas/ObjectiveDialog/Objective");
}

// An enemy's health bar as the gameplay camera draws it: a still enemy of each kind, hit once, in front of
// the camera at a table of distances, on the reference screen and on a phone. Far off it is still a strip
// a player can read; close by it keeps its own size; at every distance it stands clear above the
// enemy's own drawing instead of over it.
class EnemyBar : public MissionTest {};

TEST_F(EnemyBar, StaysReadableFarOffKeepsItsSizeUpCloseAndNeverCoversItsEnemy) {
  loadGameplay();
  f.step();
  click("Canvas/ObjectiveDialog/OkButton");
  f.stepSeconds(0.5f);
  Ptr<Camera> cam = Camera::main(f.scene());
  ASSERT_TRUE(cam);
  for (const char* kind : {"EnemyRobot", "EnemyVehicle"}) {
    for (float distance : {6.0f, 25.0f, 60.0f}) {
      for (glm::vec2 size : {glm::vec2(1280, 720), kPhone}) {
        SCOPED_TRACE(std::string(kind) + " " + std::to_string(int(distance)) + " m, " + std::to_string(int(size.x)) +
                     "x" + std::to_string(int(size.y)));
        Input::setScreenSize(size.x, size.y);
        const Transform& eye = cam->transform();
        Vector3 ahead = eye.forward();
        ahead.y = 0;
        Vector3 at = eye.position() + glm::normalize(ahead) * distance;
        at.y = 0;
        GameObject& enemy = f.scene().instantiate(bulletTemplate(f, kind), at, eye.rotation());
        enemy.getComponent<policeChaseTargetScript>()->setEnabled(false);
        if (auto gun = enemy.getComponentInChildren<gunHandlerScriptEnemys>()) gun->setEnabled(false);
        f.step();
        enemy.getComponent<TargetScript>()->health -= 1;
        f.step(2);
        const Transform& bar = *enemy.transform().find("HealthBar");
        const Transform& frame = *bar.find("Frame");
        ASSERT_TRUE(frame.gameObject().getComponent<MeshRenderer>()->enabled()) << "a hit shows the bar";

        RenderFrame shot = collectRenderFrame(f.scene(), size.x / size.y);
        auto onScreen = [&](const Vector3& p) {
          glm::vec4 c = shot.projection * shot.view * glm::vec4(p, 1);
          return glm::vec2((c.x / c.w * 0.5f + 0.5f) * size.x, (c.y / c.w * 0.5f + 0.5f) * size.y);
        };
        const glm::vec2 lo = onScreen(frame.transformPoint({-0.5f, -0.5f, 0}));
        const glm::vec2 hi = onScreen(frame.transformPoint({0.5f, 0.5f, 0}));
        EXPECT_GE(hi.y - lo.y, size == kPhone ? 9.0f : 16.0f) << "the bar's height on the screen";
        EXPECT_GE(hi.x - lo.x, size == kPhone ? 45.0f : 80.0f) << "the bar's width on the screen";
        if (distance < 10) EXPECT_FLOAT_EQ(bar.worldScale().y, 1) << "close by the bar keeps its own size";

        // The enemy's own drawing: the draw items of its renderers other than the bar's.
        std::vector<Vector3> parts;
        for (MeshRenderer* r : enemy.getComponentsInChildren<MeshRenderer>())
          if (!r->transform().isChildOf(bar)) parts.push_back(r->transform().position());
        const float barBottom = frame.transformPoint({0, -0.5f, 0}).y;
        float enemyTop = -1e9f;
        for (const DrawItem& item : shot.items)
          for (const Vector3& p : parts)
            if (glm::length(Vector3(item.model[3]) - p) < 1e-4f) enemyTop = std::max(enemyTop, item.boundsMax.y);
        EXPECT_GT(enemyTop, 1) << "the enemy is drawn";
        EXPECT_GE(barBottom, enemyTop) << "the bar stands above the enemy";
        f.scene().destroy(enemy);
        f.step();
      }
    }
  }
  Input::setScreenSize(1280, 720);
}

}  // namespace
}  // namespace tri::test
