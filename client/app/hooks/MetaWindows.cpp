/*
 * Holds one replaceable implementation for each family of meta windows and answers with a silent
 * one while none is installed. Windows<Family>() and SetWindows<Family>() both go to the family's
 * Slot, which keeps the installed pointer. SetMetaWindows swaps the whole set through the same
 * slots and returns what was there. The silent classes show nothing, but where a caller waits for
 * certain displays to finish they run its callback at once.
 */
#include "client/app/hooks/MetaWindows.h"

#include <atomic>

namespace Client::Hooks {

namespace {

// Its answers describe an empty stage: no tutorial, no open window and nothing that CloseWindow
// could have closed, so the queries agree with the opens that were ignored.
class SilentWindowStack final : public IWindowStack {
 public:
  bool IsTutorialRunning() override { return false; }
  void OpenExclusive(int32_t) override {}
  bool IsWindowOpen(int32_t) override { return false; }
  bool CloseWindow(int32_t, bool) override { return false; }
  void OpenWithBuilding(int32_t, const Shared::ArvMeta::Items::BuildingItem&) override {}
  // Headless, no window manager: the rules that need one wait.
  bool HasWindowManager() override { return false; }
  std::vector<int32_t> OpenWindowIds() override { return {}; }
  void CloseAllFullScreenWindows() override {}
  void SelectTab(int32_t, int32_t) override {}
  void ShowWhereToFindEntry(int32_t, const Shared::CommonData::Yal::WhereToFindItem&, bool) override {}
  void GoToBaseBuilding(int16_t) override {}
};

class SilentDialogWindows final : public IDialogWindows {
 public:
  void ShowDialogWithPrice(const DialogRequest&, const Shared::CommonData::Yal::ValuePrice&) override {}
  void ShowInputDialog(const InputDialogRequest&) override {}
  // Each alert gets the same id 0; CloseAlert ignores its argument, so handing that id back does
  // nothing.
  int32_t OpenAlert(const DialogRequest&) override { return 0; }
  void CloseAlert(int32_t) override {}
};

class SilentItemInfoWindows final : public IItemInfoWindows {
 public:
  void OpenWhereToFind(const Shared::CommonData::ItemBaseDescription&) override {}
  void ShowTooltip(const Shared::CommonData::ItemBaseDescription&) override {}
  void ShowTooltip(const Shared::CommonData::Yal::DropItem&) override {}
};

class SilentStoreWindows final : public IStoreWindows {
 public:
  void OpenBank(int32_t) override {}
  // The callback is dropped unrun, unlike the one of OpenBoxRewardsWindow, as no exchange takes
  // place.
  void OpenCurrencyExchange(const Shared::CommonData::Yal::ValuePrice&, std::function<void()>) override {}
  // A rewards display nobody sees is over at once, so what waits for it goes on.
  void OpenBoxRewardsWindow(const Shared::ArvMeta::Items::ContainersBuildingItem&,
                            const Shared::CommonData::Yal::ContainersPackDescription&,
                            const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                            std::function<void()> onFinish) override {
    // Runs before the call returns, so the caller must have its own state ready before it opens
    // the window. An empty function is allowed and skipped; calling it would throw
    // std::bad_function_call.
    if (onFinish) onFinish();
  }
  void ShowOffer(const Shared::Meta::Common::Offers::OfferClientItem&) override {}
};

class SilentRewardWindows final : public IRewardWindows {
 public:
  void OpenRewardsPopup(const std::string&, const std::string&, const Shared::CommonData::Yal::DropItems&) override {}
  void OpenRewardsWindow(const std::vector<Shared::ArvMeta::ItemIdWithCount>&, std::function<void()> onFinish) override {
    if (onFinish) onFinish();
  }
  void OpenReplacedReward(const std::string&, const std::string&, const Shared::ArvMeta::ItemIdWithCount&,
                          const std::vector<Shared::ArvMeta::ItemIdWithCount>&) override {}
  void OpenRewardedVideoRewardsPopup(const std::string&, const std::string&,
                                     const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
                                     const RewardedVideoContext&) override {}
  void OpenAccountLevelUp(const std::vector<Shared::ArvMeta::ItemIdWithCount>&) override {}
  // In both overloads the button's callback is dropped: nobody presses the button, so the step
  // behind it does not happen.
  void OpenRewardsPopupWithButton(const std::string&, const std::string&, const std::vector<Shared::ArvMeta::ItemIdWithCount>&,
                                  std::function<void()>) override {}
  void OpenRewardsPopupWithButton(const std::string&, const std::string&,
                                  const std::vector<std::unique_ptr<Shared::CommonData::Yal::DropItem>>&,
                                  std::function<void()>) override {}
};

class SilentHeroWindows final : public IHeroWindows {
 public:
  void OpenNewHero(const Shared::ArvMeta::Items::HeroItem&) override {}
  void OpenNewHeroSkin(int16_t) override {}
  void ShowNewHeroGrade(const Shared::ArvMeta::Items::HeroItem&) override {}
  void ShowCompleteGradeUp(const Shared::ArvMeta::Items::Item&) override {}
  void ShowCompleteLevelUp(const Shared::ArvMeta::Items::Item&) override {}
};

class SilentItemWindows final : public IItemWindows {
 public:
  void OpenNewWeapon(const Shared::ArvMeta::Items::WeaponItem&) override {}
  void OpenNewShip(const Shared::CommonData::Yal::ShipItemDescription&) override {}
  void OpenNewItem(const NewItemView&) override {}
  void OpenRunesMergeSuccess(const Meta::Common::Yal::Rune::RuneClientItem&, const Meta::Common::Yal::Rune::RuneClientItem&,
                             const Meta::Common::Yal::Rune::RuneClientItem&) override {}
  void OpenRunesMergeFail(const Meta::Common::Yal::Rune::RuneClientItem&, const Meta::Common::Yal::Rune::RuneClientItem&,
                          const Meta::Common::Yal::Rune::RuneClientItem*,
                          const Meta::Common::Yal::Rune::RuneClientItem*) override {}
};

class SilentEventWindows final : public IEventWindows {
 public:
  void OpenNewLeaderBoardPlace(const Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse*, int16_t) override {}
  void FinishLeaderBoardPlaceAnimation() override {}
  void CloseArenaTicketDialog() override {}
  void SelectMetaEventByDescriptionId(int16_t) override {}
  void SelectMetaEventByItemId(Shared::ArvMeta::Items::ItemID) override {}
  // The co-op result's button is its only way on: unseen, it is pressed.
  void OpenSyncPveBattleResult(const SyncPveBattleResultView&, std::function<void()> onSubmit) override {
    if (onSubmit) onSubmit();
  }
  void OpenAggregatorScore(const std::string&, const std::string&, int32_t, int32_t) override {}
  void OpenAggregatorNewSeason(int32_t) override {}
};

// One slot per family, with the silent one that answers while it is empty.
template <class Family, class Silent>
struct Slot {
  // The pointer is read anew on each call, so a reference kept from earlier still names the old
  // implementation after a Set.
  static Family& Get() {
    Family* windows = Installed().load(std::memory_order_acquire);
    return windows != nullptr ? *windows : Quiet();
  }
  // Takes no ownership: the object put in must outlive its stay in the slot. The caller gets the
  // previous pointer back, null if the slot was empty.
  static Family* Set(Family* windows) { return Installed().exchange(windows, std::memory_order_acq_rel); }
  // Each pair of Family and Silent has its own static pointer. Being local to the function, it is
  // ready whichever source file asks first.
  static std::atomic<Family*>& Installed() {
    static std::atomic<Family*> installed{nullptr};
    return installed;
  }
  static Family& Quiet() {
    static Silent silent;
    return silent;
  }
};

}  // namespace

// Specializes both accessor templates for one family. It is used outside the unnamed namespace
// because a specialization belongs in the namespace of its template or one enclosing it; Slot and
// the silent classes stay private to this source.
#define CLIENT_HOOKS_WINDOW_FAMILY(Family, Silent)                                      \
  template <>                                                                           \
  Family& Windows<Family>() {                                                           \
    return Slot<Family, Silent>::Get();                                                 \
  }                                                                                     \
  template <>                                                                           \
  Family* SetWindows<Family>(Family * windows) {                                        \
    return Slot<Family, Silent>::Set(windows);                                          \
  }

// Windows<IWindowStack>() thus becomes a call of Slot<IWindowStack, SilentWindowStack>::Get(). A
// new family needs its line here and its own member in the swap and the check below.
CLIENT_HOOKS_WINDOW_FAMILY(IWindowStack, SilentWindowStack)
CLIENT_HOOKS_WINDOW_FAMILY(IDialogWindows, SilentDialogWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IItemInfoWindows, SilentItemInfoWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IStoreWindows, SilentStoreWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IRewardWindows, SilentRewardWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IHeroWindows, SilentHeroWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IItemWindows, SilentItemWindows)
CLIENT_HOOKS_WINDOW_FAMILY(IEventWindows, SilentEventWindows)

#undef CLIENT_HOOKS_WINDOW_FAMILY

MetaWindowsSet SetMetaWindows(const MetaWindowsSet& windows) {
  // Each family is exchanged on its own, so the set as a whole does not change in one step. A null
  // member empties its slot, and the returned set can be passed back to restore what was there.
  MetaWindowsSet before;
  before.Stack = SetWindows<IWindowStack>(windows.Stack);
  before.Dialogs = SetWindows<IDialogWindows>(windows.Dialogs);
  before.ItemInfo = SetWindows<IItemInfoWindows>(windows.ItemInfo);
  before.Store = SetWindows<IStoreWindows>(windows.Store);
  before.Rewards = SetWindows<IRewardWindows>(windows.Rewards);
  before.Heroes = SetWindows<IHeroWindows>(windows.Heroes);
  before.Items = SetWindows<IItemWindows>(windows.Items);
  before.Events = SetWindows<IEventWindows>(windows.Events);
  return before;
}

bool MetaWindowsInstalled() {
  // Learns what is installed by swapping in an empty set and then putting the old one back.
  const MetaWindowsSet held = SetMetaWindows({});
  SetMetaWindows(held);
  // A partial set counts as not installed: with seven families given and Events null the answer is
  // false.
  return held.Stack != nullptr && held.Dialogs != nullptr && held.ItemInfo != nullptr && held.Store != nullptr &&
         held.Rewards != nullptr && held.Heroes != nullptr && held.Items != nullptr && held.Events != nullptr;
}

}  // namespace Client::Hooks
