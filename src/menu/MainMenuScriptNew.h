#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"

namespace tri {

// The main menu of the menu scene: at the scene's start it prepares the primary ad service and the
// clock and opens the main menu (or the mission selection after a won mission's next button); it
// runs the settings (graphics quality, sound, music), the mode choice, the rate and exit dialogs,
// the back key and the outside links. Shares the panel list MSMLB with the shop and the mission
// selection on the same object.
class MainMenuScriptNew : public Behaviour {
 public:
  // The next button after a won mission was pressed: the menu opens at the mission selection.
  // Process-wide; survives scene loads; cleared by the menu's set-up once seen.
  static inline bool NextClick = false;

  Handle<GameObject> removeAd;
  Handle<GameObject> MainMenuButtons;
  Handle<GameObject> RateUsDialog;  // its first child carries the close animation
  Handle<GameObject> ExitDialog;    // its first child carries the close animation
  std::vector<Handle<GameObject>> MSMLB;
  std::vector<Handle<GameObject>> yellow;  // entry i shown while quality level i is not the selected one
  std::vector<Handle<GameObject>> blue;    // entry i shown while quality level i is the selected one
  Handle<GameObject> soundY;
  Handle<GameObject> musicY;
  Handle<GameObject> soundB;
  Handle<GameObject> musicB;

  static void describe(Describe<MainMenuScriptNew>& d);

  void Start() override;
  void Update() override;

  void PlayButtonClicked();
  void SettingButtonClicked();
  void ModeSettingBack();
  void ModeSelectinClicked(int modeNo);
  void Quality(int Value);
  void Sound(bool value);
  void Music(bool value);
  void ShowRateDialog();
  void closeRateDialog();
  void LikeButtonClicked();
  void LaterButtonClicked();
  void ShowExitDialog();
  void QuitButtonClicked();
  void YesButtonClicked();
  void NoButtonClicked();
  void MoreAppsButtonClicked();
  void PrivacyClick();
  void QualitySetting();

 private:
  void RemoveAllAds();
  void PlayClickSound();
  void CloseDia();
  void ModeOff();

  void rateDialogRule();
  void removeAdsRule();
  void setMusicSource(bool on);
  bool checkScene(std::string& error);
};

}  // namespace tri
