/*
 * Joins the viewer to the HUD module and feeds the in-battle windows their data. HudWindowSetups
 * puts one closure per window id into the static HudWindowRegistry; each closure casts the window
 * to its class and initialises it from the context it is given. ViewerHud builds the host, the
 * setups, the camera adapter and then the module, and forwards the viewer's calls to that module.
 * Windows reach back through Host, which looks the module up again on each call. The closures
 * point at the setups and the host, so the entries are taken out when the setups go.
 */
#include "client/ui/battle/ViewerHud.h"

#include <charconv>
#include <optional>

#include "battle/common/units/AbilitySetComponents.h"
#include "client/ui/battle/AfterBattleWindows.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/IngameDialogWindow.h"
#include "client/ui/battle/IngameSettingsWindow.h"
#include "client/ui/battle/IngameSyncPveDamageWindow.h"
#include "client/ui/battle/IngameTowerWindow.h"
#include "client/ui/battle/LevelDataStorage.h"
#include "client/ui/battle/UnitsModule.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/ServiceWindows.h"
#include "client/ui/framework/WindowList.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using UI::ArvBaseWindow;
using UI::WindowList;

// --- AnnounceVisibility ---

// The controller is gone by now (the HUD module destroys it first).
AnnounceVisibility::~AnnounceVisibility() = default;

void AnnounceVisibility::RegisterMachine(int32_t identifier, UI::AnimationMachine& machine, bool shown) {
  // Only the boss announce machine has a scene object of its own to hand to its handler; for other
  // machines it is null.
  UI::UIElement* object = &machine == mWindow.bossAnnounceWidget ? mWindow.bossAnnounceObject : nullptr;
  mHandlers.push_back(std::make_unique<AnimationMachineVisibilityHandler>(&machine, identifier, object));
  // The controller gets a raw pointer, so the handler has to stay in mHandlers. Growth of the
  // vector moves the owning pointers, not the handlers, and earlier registrations stay valid.
  mController.RegisterElement(mHandlers.back().get(), shown);
}

void AnnounceVisibility::RegisterTransform(int32_t identifier, UI::UIElement& element, bool shown) {
  mHandlers.push_back(std::make_unique<TransformVisibilityHandler>(&element, identifier));
  mController.RegisterElement(mHandlers.back().get(), shown);
}

// The tap ends the handler's own highlight, which tells a waiting tutorial
// step that the player tapped.
void AnnounceVisibility::HightlightOffElement(int32_t identifier) {
  // There is no early exit: handlers that share an identifier are all told, and an unknown
  // identifier does nothing.
  for (const auto& handler : mHandlers) {
    if (handler->Identifier() == identifier) handler->HightlightOffElement();
  }
}

// --- HudWindowSetups ---

namespace {

// These windows share one set-up closure. The list also feeds WindowIds, so an id added here is
// both registered and unregistered.
constexpr int32_t HUD_SCRIPT_WINDOWS[] = {
    WindowList::IngameLocalizedAnimation,   WindowList::IngameTowerPopup,           WindowList::IngameSyncPvePopupWindow,
    WindowList::IngameMapProgressWindow,    WindowList::IngameHalloweenPopupWindow, WindowList::CutsceneSkipWindow,
};

// Null when the window under an id is of another class; the set-ups then leave that window alone.
template <class W>
W* WindowAs(ArvBaseWindow& window) {
  return dynamic_cast<W*>(&window);
}

}  // namespace

// The whole string has to be a number: "42" gives 42, but "42a" stops before the end and gives 0.
// An empty string and a value too big for 64 bits give 0 as well. A minus sign is accepted, a plus
// sign or leading space is not.
int64_t HudWindowSetups::MissionNumber(const std::string& uid) {
  int64_t value = 0;
  const char* end = uid.data() + uid.size();
  auto [ptr, ec] = std::from_chars(uid.data(), end, value);
  return ec == std::errc() && ptr == end ? value : 0;
}

// Built on the first call. The destructor unregisters by this list, so an id registered in the
// constructor must be here too, or its closure would outlive the object.
const std::vector<int32_t>& HudWindowSetups::WindowIds() {
  static const std::vector<int32_t> ids = [] {
    std::vector<int32_t> v = {WindowList::IngameAnnounce,         WindowList::IngameDialog,
                              WindowList::IngameAsyncPVPWindow,   WindowList::IngameTowerWindow,
                              WindowList::IngameSyncPveDamageWindow, WindowList::AfterBattleWindow,
                              WindowList::AfterBattleTowerWindow, WindowList::AfterBattleAsyncPvp};
    v.insert(v.end(), std::begin(HUD_SCRIPT_WINDOWS), std::end(HUD_SCRIPT_WINDOWS));
    return v;
  }();
  return ids;
}

HudWindowSetups::HudWindowSetups(IHUDWindowHost& host) : mHost(host) {
  HudWindowRegistry::Register(WindowList::IngameAnnounce, [this](ArvBaseWindow& w, const HudWindowContext& c) {
    auto* announce = WindowAs<IngameAnnounce>(w);
    if (announce == nullptr || c.visibility == nullptr) return;
    // Each run adds another adapter, kept until the setups are destroyed, so the reference given
    // to Init stays valid. Without a visibility controller the window gets no Init.
    mAnnounces.push_back(std::make_unique<AnnounceVisibility>(*c.visibility, *announce));
    announce->Init(*mAnnounces.back());
  });
  HudWindowRegistry::Register(WindowList::IngameDialog, [](ArvBaseWindow& w, const HudWindowContext& c) {
    auto* dialog = WindowAs<IngameDialogWindow>(w);
    if (dialog == nullptr || c.dialog == nullptr) return;
    // Copied out of the context, as the closure may run long after this set-up has returned. It is
    // attached before ShowDialog, so the dialog never shows without it.
    auto hidden = c.onDialogHidden;
    dialog->dialogWasHidden = [hidden](const std::string& id) {
      if (hidden) hidden(std::optional<std::string>(id));
    };
    dialog->ShowDialog(*c.dialog);
  });
  HudWindowRegistry::Register(WindowList::IngameAsyncPVPWindow, [](ArvBaseWindow& w, const HudWindowContext& c) {
    if (auto* pvp = WindowAs<IngameAsyncPVPWindow>(w)) pvp->Init(c.allyName, c.enemyName, c.allyHeroes, c.enemyHeroes);
  });
  HudWindowRegistry::Register(WindowList::IngameTowerWindow, [](ArvBaseWindow& w, const HudWindowContext& c) {
    if (auto* tower = WindowAs<IngameTowerWindow>(w)) {
      // A battle without a mission counts as mission number 0, the same as a uid that is no
      // number.
      tower->Init(c.allyHeroes, c.mission != nullptr ? MissionNumber(c.mission->Uid) : 0);
    }
  });
  HudWindowRegistry::Register(WindowList::IngameSyncPveDamageWindow, [](ArvBaseWindow& w, const HudWindowContext& c) {
    if (auto* damage = WindowAs<IngameSyncPveDamageWindow>(w)) damage->InitWithHeroes(c.own, c.ally);
  });
  HudWindowRegistry::Register(WindowList::AfterBattleWindow, [](ArvBaseWindow& w, const HudWindowContext& c) {
    auto* after = WindowAs<AfterBattleWindow>(w);
    // Without a result the window is not initialised, and so does not get the continue callback
    // either.
    if (after == nullptr || !c.result.has_value()) return;
    after->Initialize(c.quests, c.missionType, *c.result, c.onContinue);
  });
  HudWindowRegistry::Register(WindowList::AfterBattleTowerWindow, [](ArvBaseWindow& w, const HudWindowContext& c) {
    auto* after = WindowAs<AfterBattleTowerWindow>(w);
    if (after == nullptr || !c.result.has_value()) return;
    after->Initialize(*c.result, c.mission != nullptr ? MissionNumber(c.mission->Uid) : 0, c.onContinue);
  });
  HudWindowRegistry::Register(WindowList::AfterBattleAsyncPvp, [](ArvBaseWindow& w, const HudWindowContext& c) {
    auto* after = WindowAs<AfterBattleAsyncPvpWindow>(w);
    if (after == nullptr || !c.result.has_value()) return;
    after->Initialize(*c.result, c.mission != nullptr ? MissionNumber(c.mission->Uid) : 0, c.onContinue);
  });
  for (int32_t id : HUD_SCRIPT_WINDOWS) {
    HudWindowRegistry::Register(id, [this](ArvBaseWindow& w, const HudWindowContext& c) {
      auto* script = WindowAs<IngameUserInputWindow>(w);
      if (script != nullptr && c.eventData != nullptr) script->Initialize(&mHost, *c.eventData);
    });
  }
  // The settings window has one shared slot instead of a registry entry, which is why the
  // destructor clears it separately.
  BattleHud::SettingsInit() = [this](ArvBaseWindow& w, IBattleHudOwner*) {
    if (auto* settings = WindowAs<IngameSettingsWindow>(w)) settings->Init(&mHost);
  };
}

HudWindowSetups::~HudWindowSetups() {
  // Entries are removed by id alone, whoever registered them, so two of these objects must not be
  // alive at once.
  for (int32_t id : WindowIds()) HudWindowRegistry::Unregister(id);
  BattleHud::SettingsInit() = nullptr;
}

// --- ViewerHud ---

class ViewerHud::Host final : public IHUDWindowHost {
 public:
  explicit Host(ViewerHud& hud) : mHud(hud) {}
  Mixed::IPVEUserInputHandler* PVEUserInputHandler() override {
    // The module pointer is still null while the HUDModule constructor runs, because it is
    // assigned only after that returns.
    return mHud.mModule != nullptr ? mHud.mModule->pveUserInput : nullptr;
  }
  const LevelDataStorage* LevelData() override { return mHud.mLevelData; }
  UI::AnimationMachine* LevelAnimationMachine(int32_t index) override {
    const LevelDataStorage* level = mHud.mLevelData;
    // With three machines, indices 0 to 2 are valid; 3, -1 or a missing level give null.
    if (level == nullptr || index < 0 || static_cast<size_t>(index) >= level->animationMachines.size()) return nullptr;
    return level->animationMachines[static_cast<size_t>(index)];
  }
  Common::BattleMode BattleMode() override { return mHud.mModule->BattleMode(); }
  void OnRespawn() override {
    if (mHud.mModule != nullptr) mHud.mModule->OnRespawn();
  }
  std::function<void()> OnPlayerSyncCoopLose() override {
    // The module is checked when the callback runs, not when it is handed out. The callback holds
    // the host, so it must not be called after the ViewerHud is gone.
    return [this] {
      if (mHud.mModule != nullptr) mHud.mModule->OnPlayerSyncCoopLose.Invoke();
    };
  }
  std::function<void()> OnPlayerSurrender() override {
    return [this] {
      if (mHud.mModule != nullptr) mHud.mModule->OnPlayerSurrender.Invoke();
    };
  }

 private:
  ViewerHud& mHud;
};

ViewerHud::ViewerHud(const HudModuleArgs& args, Options options) {
  mHost = std::make_unique<Host>(*this);
  // The setups are in place before the module opens its windows.
  mSetups = std::make_unique<HudWindowSetups>(*mHost);
  // Without a camera the adapter stays null, and the module is given that null.
  if (args.camera != nullptr) mCamera = std::make_unique<CameraHud>(*args.camera);
  HUDModule::Services services;
  services.scheduler = options.scheduler;
  services.replays = options.replays;
  services.input = options.input;
  // The selector needs both the units and the pool; if either is missing, the service stays empty.
  if (args.units != nullptr && options.pool != nullptr) {
    services.targetSelector = std::make_unique<HudTargetSelector>(*args.units, *options.pool);
  }
  // Static, so the reference handed to the module remains valid even if the module keeps it.
  static const Common::MissionInfo kNoMission;
  mModule = std::make_unique<HUDModule>(args.clientRole, args.battleMode, args.mission != nullptr ? *args.mission : kNoMission,
                                        mCamera.get(), args.units, args.players, std::move(services));
}

// Destroy runs while the camera adapter, setups and host are still alive. It does not reset the
// module pointer, so after an earlier Destroy the module is called a second time here.
ViewerHud::~ViewerHud() { Destroy(); }

std::function<std::unique_ptr<IViewerHudModule>(const HudModuleArgs&)> ViewerHud::Factory(Options options) {
  // The options are copied into the closure, so each HUD it makes shares the same pool, scheduler,
  // replays and input.
  return [options](const HudModuleArgs& args) -> std::unique_ptr<IViewerHudModule> {
    return std::make_unique<ViewerHud>(args, options);
  };
}

IHUDWindowHost& ViewerHud::WindowHost() { return *mHost; }

// The unit is not looked at: whatever component arrives becomes the module's ability set, so
// choosing the right unit is up to the caller.
void ViewerHud::RefreshAbilitySlots(Shared::Battle::IUnit&, Common::IAbilitySetComponent& component) {
  mModule->SetAbilitySet(&component);
}

// Looked up on each call instead of being cached, since the window may not be open. The low-health
// calls then do nothing.
IngameAnnounce* ViewerHud::Announce() const {
  UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
  return m != nullptr ? m->SearchWindow<IngameAnnounce>(WindowList::IngameAnnounce) : nullptr;
}

void ViewerHud::ShowLowHealth(int32_t health, int32_t maxHealth) {
  if (IngameAnnounce* a = Announce()) a->ShowLowHealth(static_cast<float>(health), static_cast<float>(maxHealth));
}

void ViewerHud::StopLowHealth() {
  if (IngameAnnounce* a = Announce()) a->StopLowHealthLoop();
}

void ViewerHud::ShowInfoMessage(const std::string& text) { UI::InfoPanelWindow::ShowMessage(text); }

IDashboardForStatistics* ViewerHud::DebugDashboard() {
  UI::ArvWindowManager* m = UI::ArvWindowManager::Instance();
  return m != nullptr ? m->SearchWindow<IDashboardForStatistics>(WindowList::DebugDashboardWindow) : nullptr;
}

void ViewerHud::DisconnectFromBattle() {
  if (mModule != nullptr) mModule->DisconnectFromBattle();
  // Cleared after the module has disconnected, so level data can still be reached during that
  // call. From here on the host answers null for the level and its machines.
  mLevelData = nullptr;
}

void ViewerHud::Destroy() {
  if (mModule != nullptr) mModule->Destroy();
}

}  // namespace Client::Battle::View
