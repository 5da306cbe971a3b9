/*
 * Runs a shop visit from the values in Prefs, where cash, ownership and the selected robot are
 * kept. StratB sets up the visit; the arrows then move currentBus, and HideAllBuses and BusStatus
 * redraw the panel for it. A purchase passes through a small dialog state: BuyButtonClicked opens
 * a dialog, answer() accepts one reply and schedules CloseDia, and CloseDia clears the state a
 * second later. Leaving the shop by another path goes through CloseDialogs, which clears the same
 * state at once.
 */
#include "menu/BusSelectionScriptN.h"

#include <cstdint>
#include <string>

#include "menu/LevelSelectionScriptNew.h"
#include "menu/MenuCommon.h"
#include "mission/MissionCommon.h"
#include "mission/RunJournal.h"
#include "platform/core/Log.h"
#include "platform/core/Scene.h"
#include "platform/core/Time.h"
#include "platform/services/AdsManager.h"
#include "platform/services/Prefs.h"

namespace tri {

namespace {
// Raising this alone does not add a robot: UnlockAllEverything names the status keys of robots 2
// and 3 itself, and the messages in checkScene and StratB spell out the range.
constexpr int kRobots = 3;
constexpr int kRewardCash = 500;

// Robot 2 gives "Bus2Status". UnlockAllEverything writes these keys as literals, so the format
// must stay the same in both places.
std::string statusKey(int busNumber) { return "Bus" + std::to_string(busNumber) + "Status"; }
}  // namespace

// The names CloseDia and OffBus are also passed to invoke as strings further down, so a rename has
// to change both places.
void BusSelectionScriptN::describe(Describe<BusSelectionScriptN>& d) {
  d.field("MSMLB", &BusSelectionScriptN::MSMLB)
      .field("bSButtons", &BusSelectionScriptN::bSButtons)
      .field("CashTextB", &BusSelectionScriptN::CashTextB)
      .field("BuyButton", &BusSelectionScriptN::BuyButton)
      .field("Locked", &BusSelectionScriptN::Locked)
      .field("BusPriceText", &BusSelectionScriptN::BusPriceText)
      .field("BuyDialog", &BusSelectionScriptN::BuyDialog)
      .field("NotEnoughCashDialog", &BusSelectionScriptN::NotEnoughCashDialog)
      .field("VideoButton", &BusSelectionScriptN::VideoButton)
      .field("Bus", &BusSelectionScriptN::Bus)
      .field("busPrices", &BusSelectionScriptN::busPrices)
      .field("BussInfo", &BusSelectionScriptN::BussInfo)
      .field("unlockAll", &BusSelectionScriptN::unlockAll)
      .validate(&BusSelectionScriptN::checkScene)
      .call("StratB", &BusSelectionScriptN::StratB)
      .call("LeftButtonClicked", &BusSelectionScriptN::LeftButtonClicked)
      .call("RightButtonClicked", &BusSelectionScriptN::RightButtonClicked)
      .call("BuyButtonClicked", &BusSelectionScriptN::BuyButtonClicked)
      .call("YesButtonClickedBuyDialog", &BusSelectionScriptN::YesButtonClickedBuyDialog)
      .call("NoButtonClickedBuyDialog", &BusSelectionScriptN::NoButtonClickedBuyDialog)
      .call("OkButtonNotEnoughCash", &BusSelectionScriptN::OkButtonNotEnoughCash)
      .call("SelectButtonClicked", &BusSelectionScriptN::SelectButtonClicked)
      .call("UnlockAllEverything", &BusSelectionScriptN::UnlockAllEverything)
      .call("BackButtonClicked", &BusSelectionScriptN::BackButtonClicked)
      .call("showRewardedVideo", &BusSelectionScriptN::showRewardedVideo)
      .call("HideAllBuses", &BusSelectionScriptN::HideAllBuses)
      .call("BusStatus", &BusSelectionScriptN::BusStatus)
      .call("HideButtons", &BusSelectionScriptN::HideButtons)
      .call("ShowButtons", &BusSelectionScriptN::ShowButtons)
      .call("HideLockedButtons", &BusSelectionScriptN::HideLockedButtons)
      .call("ShowLockedButtons", &BusSelectionScriptN::ShowLockedButtons)
      .call("PlayClickSound", &BusSelectionScriptN::PlayClickSound)
      .call("OffBus", &BusSelectionScriptN::OffBus)
      .call("CloseDia", &BusSelectionScriptN::CloseDia);
}

// The shop indexes its lists by robot and panel number; a scene that lacks an entry is refused at
// load rather than failing when the player reaches that robot.
bool BusSelectionScriptN::checkScene(std::string& error) {
  // The order matters: the chain stops at the first failure, so the size of MSMLB is checked
  // before the last test indexes its shop panel.
  if (!menu::checkList(MSMLB, menu::kPanelCount, "MSMLB", error) ||
      !menu::checkList(bSButtons, 0, "bSButtons", error) || !menu::checkSet(CashTextB, "CashTextB", error) ||
      !menu::checkSet(BuyButton, "BuyButton", error) || !menu::checkSet(Locked, "Locked", error) ||
      !menu::checkSet(BusPriceText, "BusPriceText", error) ||
      !menu::checkCloseChild(BuyDialog, 1, "BuyDialog", error) ||
      !menu::checkCloseChild(NotEnoughCashDialog, 1, "NotEnoughCashDialog", error) ||
      !menu::checkSet(VideoButton, "VideoButton", error) || !menu::checkList(Bus, kRobots, "Bus", error) ||
      !menu::checkList(BussInfo, kRobots, "BussInfo", error) || !menu::checkSet(unlockAll, "unlockAll", error) ||
      !menu::checkCloseChild(MSMLB[menu::kShopPanel], 1, "MSMLB", error))
    return false;
  // Robot 1 takes no entry, so three robots need two prices.
  if (busPrices.size() < kRobots - 1) {
    error =
        "field 'busPrices': needs the prices of robots 2 and 3, has " + std::to_string(busPrices.size()) + " entries";
    return false;
  }
  return true;
}

int BusSelectionScriptN::price(int busNumber) const {
  // Robot 2 reads entry 0 and robot 3 entry 1. Robot 1 gives -1 and throws, so callers sort it out
  // before they ask for a price.
  const int i = busNumber - 2;
  if (i < 0 || static_cast<std::size_t>(i) >= busPrices.size())
    throwMissingReference("field 'busPrices' has no price for robot " + std::to_string(busNumber));
  return busPrices[static_cast<std::size_t>(i)];
}

// Asked anew each frame, so the button follows the advert service without waiting for an event
// from it.
void BusSelectionScriptN::Update() { VideoButton->setActive(AdService::isReady()); }

// Also called by the mode buttons and by the mission selection's back button. Old dialogs go
// first, then currentBus is settled, because the redraw at the end depends on it.
void BusSelectionScriptN::StratB() {
  Time::setTimeScale(1);
  CloseDialogs();
  currentBus = Prefs::getInt("SelectedBus", 1);
  if (currentBus < 1 || currentBus > kRobots) {
    // An older build or a hand-edited store; the stored value is left for a build that knows it.
    menu::warnOncePerRun("SelectedBus " + std::to_string(currentBus),
                         "menu: " + displayName() + ": stored \"SelectedBus\" " + std::to_string(currentBus) +
                             " is no robot of the shop (1 to 3); showing robot 1");
    currentBus = 1;
  }
  HideAllBuses();
  CashTextB->setText(" " + std::to_string(Prefs::getInt("UserCash", 0)));
  BusStatus(currentBus);
}

// Reads the store on each call, so a purchase or an unlock counts at once. A key never written
// reads 0, which means locked.
bool BusSelectionScriptN::owned(int busNumber) {
  return busNumber == 1 || Prefs::getInt(statusKey(busNumber), 0) == 1;
}

void BusSelectionScriptN::CloseDialogs() {
  if (dialog_ == Dialog::None) return;
  // closesPending_ is left alone here: a CloseDia already scheduled still runs and counts itself
  // down. Clearing it would let BuyButtonClicked open a new dialog that the old call then hides.
  dialog_ = Dialog::None;
  dialogAnswered_ = false;
  dialogBus_ = 0;
  BuyDialog->setActive(false);
  NotEnoughCashDialog->setActive(false);
  ShowButtons();
}

// Ends by showing one entry of each list again, so currentBus must already be in 1 to 3: robot 3
// shows entry 2.
void BusSelectionScriptN::HideAllBuses() {
  menu::hideAll(Bus);
  menu::hideAll(BussInfo);
  menu::setShown(Bus, currentBus - 1, true, "Bus");
  menu::setShown(BussInfo, currentBus - 1, true, "BussInfo");
}

void BusSelectionScriptN::BusStatus(int busNumber) {
  // Robot 1 leaves before the price lookup, which would throw for it.
  if (busNumber == 1) {
    Locked->setActive(false);
    BuyButton->setActive(false);
    unlockAll->setActive(false);
    BusPriceText->setText("");
    return;
  }
  int status = Prefs::getInt(statusKey(busNumber), 0);
  if (status == 1) {
    Locked->setActive(false);
    BuyButton->setActive(false);
    unlockAll->setActive(false);
    BusPriceText->setText("");
  } else if (status == 0) {
    Locked->setActive(true);
    BuyButton->setActive(true);
    unlockAll->setActive(true);
    BusPriceText->setText(std::to_string(price(busNumber)));
  }
}

void BusSelectionScriptN::LeftButtonClicked() {
  PlayClickSound();
  // Wraps round: 3 goes to 2, 2 to 1, and 1 back to 3.
  currentBus = currentBus == 1 ? kRobots : currentBus - 1;
  HideAllBuses();
  BusStatus(currentBus);
}

void BusSelectionScriptN::RightButtonClicked() {
  PlayClickSound();
  // Wraps the other way: from 3 on to 1.
  currentBus = currentBus == kRobots ? 1 : currentBus + 1;
  HideAllBuses();
  BusStatus(currentBus);
}

void BusSelectionScriptN::BuyButtonClicked() {
  // One dialog at a time: a second one (or one over a dialog still closing, whose pending close
  // would hide it) would answer for a purchase the player never saw.
  if (dialog_ != Dialog::None || closesPending_ > 0) return;
  // Robot 1 has no price, and an owned robot is not sold twice.
  if (owned(currentBus)) return;
  PlayClickSound();
  // Exact cash is enough: at a price of 500, a player with 500 gets the buy dialog and one with
  // 499 the refusal.
  if (Prefs::getInt("UserCash", 0) >= price(currentBus)) {
    BuyDialog->setActive(true);
    dialog_ = Dialog::Buy;
  } else {
    NotEnoughCashDialog->setActive(true);
    dialog_ = Dialog::NotEnoughCash;
  }
  dialogAnswered_ = false;
  dialogBus_ = currentBus;
  // NO and OK bring the lock and buy button back if the robot is still locked; YES leaves them
  // off, since the robot is then owned.
  HideLockedButtons();
  HideButtons();
}

// A double tap, or a tap during the close animation, reaches the dialog's buttons again; only the
// first answer counts.
bool BusSelectionScriptN::answer(Dialog dialog) {
  if (dialog_ != dialog || dialogAnswered_) return false;
  dialogAnswered_ = true;
  PlayClickSound();
  menu::playClose(dialog == Dialog::Buy ? *BuyDialog : *NotEnoughCashDialog, 1);
  ++closesPending_;
  // The dialog stays active for this second so that its close animation can play. dialogBus_ also
  // keeps its value until CloseDia, and the handlers still need it after answer() returns.
  invoke("CloseDia", 1.0f);
  return true;
}

void BusSelectionScriptN::YesButtonClickedBuyDialog() {
  if (!answer(Dialog::Buy)) return;
  // Owned since the dialog opened (unlock all): nothing left to pay for.
  if (owned(dialogBus_)) return;
  Prefs::setInt(statusKey(dialogBus_), 1);
  // The difference is taken in 64 bits before it is narrowed, so it cannot overflow int on the
  // way. Cash of 700 less a price of 500 stores 200.
  const int cash = mission::saturate(static_cast<std::int64_t>(Prefs::getInt("UserCash", 0)) - price(dialogBus_));
  Prefs::setInt("UserCash", cash);
  CashTextB->setText(std::to_string(cash));
  BusPriceText->setText("");
  // Records purchases paid with cash; UnlockAllEverything adds no entry.
  mission::journal().bought.push_back({dialogBus_, price(dialogBus_)});
}

void BusSelectionScriptN::NoButtonClickedBuyDialog() {
  if (!answer(Dialog::Buy)) return;
  // Unlock all may have given the player this robot while the dialog was up, and then the lock
  // must not come back.
  if (!owned(dialogBus_)) ShowLockedButtons();
}

void BusSelectionScriptN::OkButtonNotEnoughCash() {
  if (!answer(Dialog::NotEnoughCash)) return;
  if (!owned(dialogBus_)) ShowLockedButtons();
  BusStatus(currentBus);
}

void BusSelectionScriptN::CloseDia() {
  // Counted down before the early return: a call whose dialog is already gone must still release
  // BuyButtonClicked, which refuses while a close is pending.
  if (closesPending_ > 0) --closesPending_;
  // Put away already (the shop was left or set up anew): the buttons are back and nothing is open.
  if (dialog_ == Dialog::None) return;
  dialog_ = Dialog::None;
  dialogAnswered_ = false;
  dialogBus_ = 0;
  ShowButtons();
  BuyDialog->setActive(false);
  NotEnoughCashDialog->setActive(false);
}

void BusSelectionScriptN::HideButtons() {
  for (const auto& b : bSButtons) b->setActive(false);
}

void BusSelectionScriptN::ShowButtons() {
  for (const auto& b : bSButtons) b->setActive(true);
}

void BusSelectionScriptN::HideLockedButtons() {
  BuyButton->setActive(false);
  Locked->setActive(false);
}

void BusSelectionScriptN::ShowLockedButtons() {
  BuyButton->setActive(true);
  Locked->setActive(true);
}

void BusSelectionScriptN::SelectButtonClicked() {
  PlayClickSound();
  if (owned(currentBus)) {
    Prefs::setInt("SelectedBus", currentBus);
    menu::hideAll(MSMLB);
    Debug::log("CurrentBus" + std::to_string(currentBus));
    menu::setShown(MSMLB, menu::kLevelPanel, true, "MSMLB");
    // MainMenuScriptNew's scene check requires this component on the same object. StratL reloads
    // the lock marks for this visit.
    getComponent<LevelSelectionScriptNew>()->StratL();
    return;
  }
  // A locked robot is offered for sale instead of being selected.
  BuyButtonClicked();
}

// Grants both robots without touching the cash. A buy dialog may be open at this moment, which is
// why its handlers ask owned() again before they charge or show the lock.
void BusSelectionScriptN::UnlockAllEverything() {
  Prefs::setInt("Bus2Status", 1);
  Prefs::setInt("Bus3Status", 1);
  BusStatus(currentBus);
  unlockAll->setActive(false);
}

void BusSelectionScriptN::BackButtonClicked() {
  PlayClickSound();
  menu::playClose(*MSMLB[menu::kShopPanel], 1);
  // The panel stays up for a second while it closes, and a dialog opened in that time is put away
  // by OffBus.
  invoke("OffBus", 1.0f);
}

void BusSelectionScriptN::OffBus() {
  CloseDialogs();
  menu::hideAll(MSMLB);
  menu::setShown(MSMLB, menu::kMainPanel, true, "MSMLB");
  menu::setShown(MSMLB, menu::kShopPanel, false, "MSMLB");
}

// Both advert services end here, so a finished video pays and is counted the same way whichever
// one showed it.
void BusSelectionScriptN::payReward() {
  addCash(kRewardCash);
  ++mission::journal().rewards;
}

void BusSelectionScriptN::addCash(int amount) {
  // Cash close to the int limit plus the reward would overflow int, so the sum is taken in 64 bits
  // first.
  const int cash = mission::saturate(static_cast<std::int64_t>(Prefs::getInt("UserCash", 0)) + amount);
  Prefs::setInt("UserCash", cash);
  CashTextB->setText(std::to_string(cash));
}

void BusSelectionScriptN::showRewardedVideo() {
  // The second service is asked only when this one has no rewarded video ready; with neither
  // ready, the click does nothing.
  if (AdService::isReady(AdService::kRewardedPlacement)) {
    // A real service may answer after this shop is gone (a scene load); the handle then reads null.
    Handle<BusSelectionScriptN> self(this);
    AdService::show(AdService::kRewardedPlacement, [self](AdResult result) {
      if (BusSelectionScriptN* shop = self.get()) shop->HandleShowResult(result);
    });
    return;
  }
  Ptr<AdsManager> secondary = scene().findFirst<AdsManager>();
  if (secondary && secondary->isRewardedVideoLoaded()) {
    // The reward is for a video watched to its end, from either service: a failed or skipped one
    // pays nothing.
    Handle<BusSelectionScriptN> self(this);
    secondary->showRewardedVideo([self](AdResult result) {
      BusSelectionScriptN* shop = self.get();
      if (shop && result == AdResult::Finished) shop->payReward();
    });
  }
}

// Only a finished advert pays; the other two results are just logged.
void BusSelectionScriptN::HandleShowResult(AdResult result) {
  switch (result) {
    case AdResult::Failed:
      Debug::logError("The ad failed to be shown.");
      break;
    case AdResult::Skipped:
      Debug::log("The ad was skipped before reaching the end.");
      break;
    case AdResult::Finished:
      Debug::log("The ad was successfully shown.");
      payReward();
      break;
  }
}

void BusSelectionScriptN::PlayClickSound() { mission::playClickSound(*this, 1); }

}  // namespace tri
