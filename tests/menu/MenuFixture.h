#pragma once
// The real menu scene (assets/scenes/MBL.json) on the real engine, beside the real gameplay scene
// that its mission buttons load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menu/BusSelectionScriptN.h"
#include "menu/LevelSelectionScriptNew.h"
#include "menu/MainMenuScriptNew.h"
#include "mission/MissionFixture.h"
#include "platform/present/Animator.h"
#include "platform/present/AudioSource.h"
#include "platform/services/Application.h"

namespace tri::test {

class MenuTest : public MissionTest {
 public:
  void SetUp() override {
    MissionTest::SetUp();
    f.engine();  // advert overrides and the quality level belong to the running engine
  }

  // The menu scene loaded and through its first frame, where its set-up runs.
  Scene& arrive() {
    Scene& s = f.load("MBL");
    f.step();
    return s;
  }
  // The menu scene from a JSON that a test changed.
  Scene& arrive(const nlohmann::json& changed) {
    f.writeScene("MBL", changed.dump());
    return arrive();
  }
  static nlohmann::json menuJson() {
    std::ifstream in(std::string(TRIMORPH_SOURCE_ASSETS) + "/scenes/MBL.json");
    return nlohmann::json::parse(in);
  }

  MainMenuScriptNew& mainMenu() { return *f.scene().findFirst<MainMenuScriptNew>(); }
  BusSelectionScriptN& shop() { return *f.scene().findFirst<BusSelectionScriptN>(); }
  LevelSelectionScriptNew& levels() { return *f.scene().findFirst<LevelSelectionScriptNew>(); }

  // Indices of the panels of MSMLB that are shown.
  std::vector<int> panelsShown() {
    std::vector<int> shown;
    const auto& list = mainMenu().MSMLB;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->activeSelf()) shown.push_back(static_cast<int>(i));
    return shown;
  }
  // Indices of the entries of `list` that are shown.
  static std::vector<int> shownEntries(const std::vector<Handle<GameObject>>& list) {
    std::vector<int> shown;
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->activeSelf()) shown.push_back(static_cast<int>(i));
    return shown;
  }
  bool closing(const std::string& animatedChild) {
    return object(animatedChild).getComponent<Animator>()->getBool("Close");
  }
  AudioSource& music() { return *object("MUSIC").getComponent<AudioSource>(); }

  static constexpr const char* kMenu = "Menu";
};

}  // namespace tri::test
