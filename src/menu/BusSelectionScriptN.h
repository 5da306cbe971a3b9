#pragma once
#include <vector>

#include "platform/core/Component.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflection.h"
#include "platform/present/ui/UIGraphics.h"
#include "platform/services/AdService.h"

namespace tri {

// The robot shop of the menu scene (robots are called buses here): browses the three robots, buys a
// locked one with cash after a confirmation, unlocks all, pays 500 for a rewarded advert and stores
// the selected robot before the mission selection opens.
class BusSelectionScriptN : public Behaviour {
 public:
  std::vector<Handle<GameObject>> MSMLB;
  std::vector<Handle<GameObject>> bSButtons;  // hidden while a buy dialog is open
  Handle<Text> CashTextB;
  Handle<GameObject> BuyButton;
  Handle<GameObject> Locked;
  Handle<Text> BusPriceText;
  Handle<GameObject> BuyDialog;            // its second child carries the close animation
  Handle<GameObject> NotEnoughCashDialog;  // its second child carries the close animation
  Handle<GameObject> VideoButton;
  std::vector<Handle<GameObject>> Bus;       // robot n's showcase at n - 1
  std::vector<int> busPrices;                // robot n's price at n - 2; robot 1 has none
  std::vector<Handle<GameObject>> BussInfo;  // robot n's info panel at n - 1

 private:
  int currentBus = 1;  // the robot on display, 1 to 3
  // Which dialog is up. An answer acts once: from its answer on the dialog is closing and takes no
  // more answers, and it acts on the robot it was opened for, never on another one.
  enum class Dialog { None, Buy, NotEnoughCash };
  Dialog dialog_ = Dialog::None;
  bool dialogAnswered_ = false;  // the open dialog runs its close animation
  int dialogBus_ = 0;            // the robot the open dialog belongs to
  int closesPending_ = 0;        // CloseDia calls scheduled and not yet run

 public:
  Handle<GameObject> unlockAll;

  static void describe(Describe<BusSelectionScriptN>& d);

  void Update() override;

  void StratB();
  void LeftButtonClicked();
  void RightButtonClicked();
  void BuyButtonClicked();
  void YesButtonClickedBuyDialog();
  void NoButtonClickedBuyDialog();
  void OkButtonNotEnoughCash();
  void SelectButtonClicked();
  void UnlockAllEverything();
  void BackButtonClicked();
  void showRewardedVideo();

  // The robot number on display.
  int displayedBus() const { return currentBus; }
  // Whether robot n belongs to the player: robot 1 always, robots 2 and 3 when their status is 1.
  static bool owned(int busNumber);
  // Puts away an open or closing buy or not-enough-cash dialog at once and gives the shop buttons
  // back: the shop is being left (or set up anew), and a dialog never outlives the visit it belongs to.
  void CloseDialogs();

 private:
  void HideAllBuses();
  void BusStatus(int busNumber);
  void HideButtons();
  void ShowButtons();
  void HideLockedButtons();
  void ShowLockedButtons();
  void PlayClickSound();
  void HandleShowResult(AdResult result);
  void OffBus();
  void CloseDia();

  bool answer(Dialog dialog);

  int price(int busNumber) const;
  void addCash(int amount);
  void payReward();
  bool checkScene(std::string& error);
};

}  // namespace tri
