/*
 * Runs the battle HUD: opens the windows a mission type needs, then feeds them from the world on a
 * scheduled tick and from battle events. The constructor fills contexts and OpenWindow hands them
 * to the init registered for the window id, so a window can be set up without this code knowing
 * its class. The ability buttons are drawn from shared state: the ability set, the current attack
 * slot and the connected world. ConnectToBattle and ChangePlayerUnit supply it, and Update does
 * nothing until set and world are both there. DisconnectFromBattle drops the battle pointers,
 * while Destroy ends the module and closes the windows.
 */
#include "client/ui/battle/HUDModule.h"

#include <map>

#include "battle/common/entities/IWorld.h"
#include "battle/common/slots/AbilitySlot.h"
#include "battle/common/units/AbilitySetComponents.h"
#include "battle/common/units/IUnit.h"
#include "client/app/director/Director.h"
#include "client/battle/session/InputReplay.h"
#include "client/battle/session/PVEExtension.h"
#include "client/battle/world/HumanInput.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/framework/ArvWindowManager.h"
#include "client/ui/framework/CustomEventSystem.h"
#include "client/ui/framework/WindowList.h"
#include "log/Log.h"
#include "client/app/config/YALGameConfig.h"

namespace Client::Battle::View {

namespace Common = Shared::Battle::Common;
using Common::AbilitySlotId;
using Common::AbilitySlotType;
using Common::MissionType;
using Shared::Battle::IUnit;
using UI::ArvBaseWindow;
using UI::ArvWindowManager;
using UI::WindowList;

namespace {

// The table is built on first use, so a Register call made while another file's statics are being
// initialised still finds it constructed.
std::map<int32_t, HudWindowRegistry::Init>& Registry() {
  static std::map<int32_t, HudWindowRegistry::Init> table;
  return table;
}

// Signed seconds: 1500 ms to 4000 ms gives 2.5, and a `to` that lies before `from` gives a
// negative result, because both values become int64_t before the subtraction.
double SecondsBetween(Shared::Time from, Shared::Time to) {
  return static_cast<double>(int64_t(to.MilliSeconds()) - int64_t(from.MilliSeconds())) / 1000.0;
}

bool IsHero(const IUnit& unit) { return unit.ClassType().Matches(Common::UnitClassType::Hero, false); }

constexpr double UPDATE_INTERVAL = 1.0 / HUDModule::HUD_UPDATE_FREQUENCY;

}  // namespace

// --- HudWindowRegistry ---

void HudWindowRegistry::Register(int32_t windowId, Init init) { Registry()[windowId] = std::move(init); }
void HudWindowRegistry::Unregister(int32_t windowId) { Registry().erase(windowId); }
void HudWindowRegistry::Clear() { Registry().clear(); }

// An id with no init, or with an empty one, yields false and leaves the window as it was opened.
// The init is called in place in the table, so it has to stay registered until it returns.
bool HudWindowRegistry::Run(int32_t windowId, ArvBaseWindow& window, const HudWindowContext& context) {
  auto it = Registry().find(windowId);
  if (it == Registry().end() || !it->second) return false;
  it->second(window, context);
  return true;
}

// --- CameraHud ---

void CameraHud::MoveToPlayer(float duration) { mCamera->MoveToPlayer(duration); }
void CameraHud::ResetCameraShake() { mCamera->ResetCameraShake(); }
int32_t CameraHud::UserVisibility() const { return static_cast<int32_t>(mCamera->UserVisibility()); }

// --- HUDModule ---

bool HUDModule::IsHeroWindowMission(MissionType type) {
  // The constructor, ChangePlayerUnit and SetUnitDied all ask here, so a mission type added to the
  // list gets the character window opened, its selection updated and its dead heroes marked
  // together.
  switch (type) {
    case MissionType::BasePVE:
    case MissionType::BasePVE_2:
    case MissionType::BasePVE_3:
    case MissionType::AlternativePVE:
    case MissionType::AlternativePVE_2:
    case MissionType::AlternativePVE_3:
      return true;
    default:
      return false;
  }
}

// Destroy has to reach the same scheduler the constructor used, or the repeating Update would stay
// scheduled for a dead module; the injected one therefore must not be swapped while the module
// lives.
Core::Scheduler& HUDModule::Scheduler() {
  return mServices.scheduler != nullptr ? *mServices.scheduler : Core::Director::Instance().StateScheduler();
}

// The pointers are borrowed: an init that keeps them must let go before the module, its visibility
// controller or the mission info is gone.
HudWindowContext HUDModule::Context(int32_t windowId) {
  HudWindowContext c;
  c.hud = this;
  c.visibility = _elementsVisibilityController.get();
  c.windowId = windowId;
  c.mission = _missionInfo;
  c.missionType = _missionType;
  return c;
}

// Null comes back in three cases: no manager, a window that could not be opened, or an opened
// window that isn't a T. In the last case the window stays open and its init has already run, so
// callers test the pointer before use.
template <class T>
T* HUDModule::OpenWindow(int32_t id, bool exclusive, const HudWindowContext* context) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return nullptr;
  ArvBaseWindow* w = exclusive ? m->OpenExclusive<ArvBaseWindow>(id) : m->Open<ArvBaseWindow>(id);
  if (w == nullptr) {
    ReportMissingWindow(id);
    return nullptr;
  }
  if (context != nullptr) HudWindowRegistry::Run(id, *w, *context);
  if constexpr (std::is_same_v<T, ArvBaseWindow>) {
    return w;
  } else {
    return dynamic_cast<T*>(w);
  }
}

std::vector<const Common::PlayerHero*> HUDModule::TeamHeroes() const {
  std::vector<const Common::PlayerHero*> heroes;
  if (_playerHeroSet == nullptr) return heroes;
  for (const auto& [role, data] : _playerHeroSet->PlayerHeroes()) {
    // Only the client's own role counts here; heroes of a teammate with another role are left out.
    // The collected pointers stay owned by the player data.
    if (data == nullptr || !(role == _clientRole)) continue;
    for (const auto& hero : data->Heroes()) heroes.push_back(hero.get());
  }
  return heroes;
}

bool HUDModule::PlayersOfOtherTeams() const {
  // The mode decides first: outside SyncPVP the answer is false even when the data set holds an
  // opponent's role, and FinishBattle then passes the quests on.
  if (_battleMode != Common::BattleMode::SyncPVP || _playerHeroSet == nullptr) return false;
  for (const auto& [role, data] : _playerHeroSet->PlayerHeroes()) {
    if (data != nullptr && !role.IsSameTeam(_clientRole)) return true;
  }
  return false;
}

// The mission info, camera, units module and player data are kept as plain pointers, so they have
// to stay alive until Destroy has run.
HUDModule::HUDModule(Common::PlayerRole clientRole, Common::BattleMode battleMode, const Common::MissionInfo& missionInfo,
                     IHudCamera* camera, IHudUnits* unitsModule, const Common::PlayerDataSet* playerHeroSet,
                     Services services)
    : mServices(std::move(services)),
      _clientRole(clientRole),
      _battleMode(battleMode),
      _missionInfo(&missionInfo),
      _missionType(missionInfo.Type),
      _unitsModule(unitsModule),
      _playerHeroSet(playerHeroSet) {
  // Made before any window opens, because BattleHud's Init and the contexts below need it.
  _elementsVisibilityController =
      std::make_unique<ElementsVisibilityController>([this](const std::string& id) { OnHighlightStop(id); });
  if (_unitsModule != nullptr) _unitsModule->SetMissionType(_missionType);
  Scheduler().ScheduleUpdate(Core::ScheduleAction::Bind(this, "Update", &HUDModule::Update), UPDATE_INTERVAL);
  mScheduled = true;
  _targetSelectorManager = std::move(mServices.targetSelector);

  OpenWindow<ArvBaseWindow>(WindowList::IngameUnitUI, true, nullptr);
  _battleHud = OpenWindow<BattleHud>(WindowList::BattleHud, false, nullptr);
  if (_battleHud != nullptr) _battleHud->Init(*_elementsVisibilityController, this);

  switch (_missionType) {
    case MissionType::AsyncPVP: {
      HudWindowContext c = Context(WindowList::IngameAsyncPVPWindow);
      if (_playerHeroSet != nullptr) {
        for (const auto& [role, data] : _playerHeroSet->PlayerHeroes()) {
          if (data == nullptr) continue;
          auto& heroes = role == _clientRole ? c.allyHeroes : c.enemyHeroes;
          // With several foreign roles each one replaces the last, so heroes, name and _enemyRole
          // all come from the same, final one.
          heroes.clear();
          for (const auto& hero : data->Heroes()) heroes.push_back(hero.get());
          const std::string name = data->Name().value_or(std::string());
          if (role == _clientRole) {
            _selfRole = role;
            c.allyName = name;
          } else {
            _enemyRole = role;
            c.enemyName = name;
          }
        }
      }
      _ingameAsyncPVPWindow = OpenWindow<ArvBaseWindow>(WindowList::IngameAsyncPVPWindow, false, &c);
      break;
    }
    case MissionType::TowerPVE: {
      HudWindowContext c = Context(WindowList::IngameTowerWindow);
      c.allyHeroes = TeamHeroes();
      OpenWindow<ArvBaseWindow>(WindowList::IngameTowerWindow, false, &c);
      break;
    }
    case MissionType::SyncPVE: {
      HudWindowContext c = Context(WindowList::IngameSyncPveDamageWindow);
      if (_playerHeroSet != nullptr) {
        for (const auto& [role, data] : _playerHeroSet->PlayerHeroes()) {
          if (role == _clientRole) {
            c.own = data.get();
          } else if (role.IsSameTeam(_clientRole) && c.ally == nullptr) {
            c.ally = data.get();
          }
        }
      }
      _ingameSyncPvpWindow = OpenWindow<ArvBaseWindow>(WindowList::IngameSyncPveDamageWindow, false, &c);
      break;
    }
    default: {
      const int32_t id =
          _missionType == MissionType::DailyPVE ? WindowList::DailyMissionSideQuestsWindow : WindowList::IngameSideQuests;
      HudWindowContext c = Context(id);
      _baseQuestWindow = OpenWindow<ArvBaseWindow>(id, false, &c);
      if (auto* element = dynamic_cast<IVisibilityElement*>(_baseQuestWindow)) {
        _elementsVisibilityController->RegisterElement(element, true);
      }
      break;
    }
  }

  if (IsHeroWindowMission(_missionType)) {
    auto* heroes = OpenWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow, false, nullptr);
    mCharacterWindow = heroes;
    if (heroes != nullptr) {
      heroes->Init(TeamHeroes(), [this](int32_t index) { SelectHero(index); }, static_cast<int32_t>(_missionType));
      _elementsVisibilityController->RegisterElement(heroes, true);
      // The hide goes through the controller rather than to the window, so it is counted and one
      // later show undoes it.
      _elementsVisibilityController->HideElement(heroes->Identifier());
    }
  }

  HudWindowContext announce = Context(WindowList::IngameAnnounce);
  ingameAnnounce = OpenWindow<ArvBaseWindow>(WindowList::IngameAnnounce, false, &announce);
  // The hit vignette and the banners go under the HUD: a hit never hides
  // the controls, the hero portraits or the timer.
  if (ArvWindowManager* m = ArvWindowManager::Instance(); m != nullptr && ingameAnnounce != nullptr && _battleHud != nullptr) {
    const int32_t hud = m->GetWindowIndex(_battleHud);
    const int32_t self = m->GetWindowIndex(ingameAnnounce);
    // Swaps only when the announce window lies above the HUD: with the HUD at 2 and the
    // announcements at 5 they trade places, at 5 and 2 nothing moves. A negative HUD index skips
    // the swap.
    if (hud >= 0 && self > hud) m->SwapIndex(self, hud);
  }

  cameraModule = camera;
  if (YALGameConfig::Data().showDebugInterface) OpenWindow<ArvBaseWindow>(WindowList::DebugDashboardWindow, true, nullptr);
}

HUDModule::~HUDModule() {
  if (!mDestroyed) Destroy();
}

// Update, RefreshSlot and the replay recording read the world through _world, so disconnect before
// the world goes away. A null controller clears both pointers.
void HUDModule::ConnectToBattle(Untrusted::IUntrustedWorldCtl* worldCtl) {
  _worldCtl = worldCtl;
  _world = worldCtl != nullptr ? &worldCtl->WorldView() : nullptr;
}

void HUDModule::DisconnectFromBattle() {
  _world = nullptr;
  playerUnit = nullptr;
  _abilitySet = nullptr;
  _worldCtl = nullptr;
  // The handler was given this module as its listener, so it is told to forget it before the
  // pointer is dropped; afterwards nothing here could reach it.
  if (_userInputHandler != nullptr) _userInputHandler->SetTargetListener(nullptr);
  _userInputHandler = nullptr;
  pveUserInput = nullptr;
}

void HUDModule::OnBattleEnter() {
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::LoadingWindow, false);
  auto* a = dynamic_cast<IHudAnnounceWindow*>(ingameAnnounce);
  if (a == nullptr) return;
  if (_missionType == MissionType::TowerPVE) {
    a->ShowStageWidget(_missionInfo->Uid);
  } else if (_battleMode == Shared::Battle::Common::BattleMode::AsyncPVE) {
    // Every PvE battle opens with its "Start!" banner.
    a->ShowStartBanner();
  }
}

void HUDModule::SelectHero(int32_t index) {
  if (_worldCtl != nullptr) _worldCtl->SelectActiveHero(index);
  ++characterSwapCount;
}

void HUDModule::OnCheatEntered(const std::string& cheat) {
  if (_worldCtl != nullptr) _worldCtl->PushCheat(cheat);
}

void HUDModule::OnRespawn() {
  if (_worldCtl != nullptr) _worldCtl->Respawn();
}

void HUDModule::UpdateJumpState() {
  if (_userInputHandler != nullptr) {
    // The handler learns of the jump button's state only through this call, so whatever changes
    // that element's visibility has to come here afterwards, as ChangeElementVisibility does.
    _userInputHandler->SetJumpEnabled(_elementsVisibilityController->IsShown(HUDElement::JoystickJump));
  }
}

void HUDModule::UpdateUserInputHandler(IUserInputHandler* handler) {
  // Detaching comes first, so passing the same handler again still ends with it attached. The new
  // one is given the attack slot at once, since SetAttackSlot only speaks up on a change.
  if (_userInputHandler != nullptr) _userInputHandler->SetTargetListener(nullptr);
  _userInputHandler = handler;
  if (handler != nullptr) {
    handler->SetTargetListener(this);
    handler->SetAttackSlot(_currentAttackSlot);
  }
  UpdateJumpState();
}

void HUDModule::SetAbilitySet(Shared::Battle::IAbilitySet* abilitySet) {
  if (abilitySet != nullptr) {
    // Every button is drawn from the new set before it is stored, which is why RefreshSlot takes
    // the set as a parameter. A null set redraws nothing and merely halts Update.
    for (int32_t b = 0; b < BUTTONS; ++b) RefreshSlot(*abilitySet, JoystickButtonType(b));
  }
  _abilitySet = abilitySet;
}

void HUDModule::SetAttackSlot(AbilitySlotId slotId) {
  // Repeats stop here, so callers may report the slot freely without redrawing buttons. With no
  // ability set the buttons wait for SetAbilitySet, which draws them from the stored slot.
  if (slotId == _currentAttackSlot) return;
  _currentAttackSlot = slotId;
  if (_userInputHandler != nullptr) _userInputHandler->SetAttackSlot(slotId);
  if (_abilitySet != nullptr) {
    RefreshSlot(*_abilitySet, JoystickButtonType::ATTACK);
    RefreshSlot(*_abilitySet, JoystickButtonType::BUTTON_1);
  }
}

void HUDModule::RefreshSlot(Shared::Battle::IAbilitySet& abilitySet, JoystickButtonType buttonType) {
  const int32_t b = static_cast<int32_t>(buttonType);
  if (b < 0 || b > static_cast<int32_t>(JoystickButtonType::SPECIAL)) return;
  // The slot the button casts (the attack's the current attack slot).
  AbilitySlotId id;
  const AbilitySlotType type = Untrusted::HumanInput::GetButtonSlot(buttonType, id, _currentAttackSlot);
  Common::IAbilitySlotInfo* slot = type == AbilitySlotType::Invalid ? nullptr : abilitySet.GetSlotInfo(type, id);
  if (slot == nullptr) {
    // A button of no ability (this hero has none there) shows none.
    if (_battleHud != nullptr) _battleHud->ChangeAbility(buttonType, false, nullptr);
    return;
  }
  const Common::ITargetSelectorData* selector = slot->TargetSelector();
  const bool mini = selector != nullptr && selector->UIData() != nullptr && selector->UIData()->UseMiniJoystick();
  if (_battleHud != nullptr) _battleHud->ChangeAbility(buttonType, mini, slot);
  Shared::Time till;
  const AbilitySlotId synonym = abilitySet.GetSynonimSlot(type, id, till);
  // When the set names another slot for this one, the end of that replacement is noted so that
  // Update redraws the button afterwards. At server time 10 s with an end of 15 s, 15 s is stored,
  // and the first tick starting later than that calls RefreshSlot again.
  if (!(synonym == id) && _world != nullptr && _world->ServerTime() < till && _abilitySlotReplaceTime[size_t(b)] != till) {
    _abilitySlotReplaceTime[size_t(b)] = till;
  }
}

void HUDModule::Update() {
  // UpdateButton and UpdateOwnWidget use both pointers unchecked and rely on this test.
  if (_abilitySet == nullptr || _world == nullptr) return;
  const Shared::Time tickStart = _world->TickStart();
  for (int32_t b = 0; b < BUTTONS; ++b) {
    Shared::Time& t = _abilitySlotReplaceTime[size_t(b)];
    if (t != Shared::Time::Zero() && t < tickStart) {
      // Cleared before the redraw, because RefreshSlot may store a fresh end time in the same
      // place; clearing afterwards would wipe it and the button would miss its next redraw.
      t = Shared::Time::Zero();
      RefreshSlot(*_abilitySet, JoystickButtonType(b));
    }
  }
  if (_battleHud != nullptr) {
    for (int32_t b = 0; b < BUTTONS; ++b) {
      const JoystickButtonType button = JoystickButtonType(b);
      if (ArvJoystick* joystick = _battleHud->FindJoystick(button)) UpdateButton(button, joystick);
    }
  }
  UpdateOwnWidget();
}

void HUDModule::UpdateButton(JoystickButtonType button, ArvJoystick* joystick) {
  AbilitySlotId id;
  const AbilitySlotType type = Untrusted::HumanInput::GetButtonSlot(button, id, _currentAttackSlot);
  if (type == AbilitySlotType::Invalid) return;
  const Common::IAbilitySlotInfo* slot = _abilitySet->GetSlotInfo(type, id);
  if (slot == nullptr) return;
  // True only for a reload in the foreground; one in the background leaves the cooldown figures to
  // the cast cooldown and is shown as reload progress instead.
  const bool clipReloading = slot->IsClipReloading() && !slot->IsBackgroundReloading();
  float timeLeft = static_cast<float>(SecondsBetween(_world->ServerTime(), slot->TimeReadyToUse()));
  float total = static_cast<float>(clipReloading ? slot->ClipReloadCooldown().Seconds() : slot->CastCooldown().Seconds());
  // Attack cooldowns and those under half a second are sent as zero: 0.4 s shows nothing, while
  // 2.5 s left of 6 s goes through unchanged. A foreground clip reload is passed on whatever its
  // length or button.
  if (!clipReloading && (button == JoystickButtonType::ATTACK || total < 0.5f)) {
    timeLeft = 0.0f;
    total = 0.0f;
  }
  _battleHud->SetButtonCooldown(joystick, timeLeft, total);
  // Clips, reloads and the enable state belong to slots with cast limits.
  if (!slot->UseCastLimits()) return;
  const double reloadSeconds = slot->ClipReloadCooldown().Seconds();
  float progress = 0.0f;
  // The share still to go, not the share done: 0.5 s left of a 2 s reload gives 0.25.
  if (slot->IsClipReloading() && slot->IsBackgroundReloading()) {
    // A clip reload of no length has nothing left to show.
    progress = reloadSeconds > 0.0
                   ? static_cast<float>(SecondsBetween(_world->TickStart(), slot->ClipReloadComplete()) / reloadSeconds)
                   : 0.0f;
  } else if (clipReloading) {
    // SetButtonCooldown has already been given this reload's time and length, so no second
    // progress is shown.
    progress = 0.0f;
  } else if (timeLeft <= 0.0f && slot->Recharging() && slot->ModifyClipCount()) {
    // Recharging is shown once no cooldown is left, again as the remainder: RechargeProgress 0.3
    // gives 0.7. The zeroing above lets the attack button get here even while its cast cooldown
    // runs.
    progress = 1.0f - slot->RechargeProgress();
  }
  _battleHud->SetButtonReload(joystick, progress);
  const int32_t totalCasts = slot->CastCountLimit() < 1 ? -1 : slot->AvailableCastCount();
  _battleHud->SetAmmo(joystick, slot->AvailableCastInClipCount(), slot->CastsInClip(), totalCasts);
  if (button != JoystickButtonType::ATTACK) {
    const bool reloadRunning = slot->IsClipReloading() || slot->Recharging();
    // An empty clip still leaves the button enabled as long as a reload or recharge is under way;
    // with 0 casts and neither running it is disabled.
    _battleHud->SetEnable(joystick, slot->AvailableCastInClipCount() > 0 || reloadRunning);
  }
}

void HUDModule::UpdateOwnWidget() {
  if (_unitsModule == nullptr || !_unitsModule->HasControlledBehaviour()) return;
  IHudUnitWidget* widget = _unitsModule->ControlledWidget();
  if (widget == nullptr) return;
  const Common::IAbilitySlotInfo* slot = _abilitySet->GetSlotInfo(AbilitySlotType::Active, _currentAttackSlot);
  if (slot == nullptr) return;
  float progress = 0.0f;
  const double reloadSeconds = slot->ClipReloadCooldown().Seconds();
  if (slot->IsClipReloading() && !slot->IsBackgroundReloading() && reloadSeconds > 0.0) {
    // Counts up, unlike the button's figure: 0.5 s left of 2 s gives 0.75. Background reloads and
    // reloads of no length stay at 0, which also avoids a division by zero.
    progress = static_cast<float>(1.0 - SecondsBetween(_world->TickStart(), slot->ClipReloadComplete()) / reloadSeconds);
  }
  widget->SetReload(progress);
  widget->SetAmmo(slot->AvailableCastInClipCount(), slot->CastsInClip());
  _unitsModule->UpdateControlledReload(progress);
}

int16_t HUDModule::HeroIdOf(const IUnit& unit) const {
  // Selecting a hero and marking one dead must use the same kind of id, the one the character
  // window itself goes by for this mission.
  return IngameCharacterWindow::UsesSkinIds(static_cast<int32_t>(_missionType)) ? unit.SkinId() : unit.DescriptionId();
}

void HUDModule::ChangePlayerUnit(IUnit* unit) {
  playerUnit = unit;
  // Old end times belong to the previous unit's slots. They go before SetAbilitySet, which may
  // record new ones while it redraws.
  _abilitySlotReplaceTime.fill(Shared::Time::Zero());
  const Common::EntityId casterId = unit != nullptr ? unit->Id() : Common::EntityId::Invalid;
  if (YALGameConfig::Data().showPlayerDebugInfo) OnCheatEntered("/cmd subscribe");
  if (unit != nullptr) {
    SetAbilitySet(unit->AbilitySet());
    if (cameraModule != nullptr) cameraModule->MoveToPlayer(0.0f);
    if (IsHeroWindowMission(_missionType)) {
      if (auto* heroes = OpenWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow, true, nullptr)) {
        heroes->UpdateSelectedHero(HeroIdOf(*unit));
      }
    } else if (_missionType == MissionType::TowerPVE) {
      if (auto* tower = OpenWindow<IHudTowerWindow>(WindowList::IngameTowerWindow, true, nullptr)) {
        tower->UpdateHero(unit->DescriptionId(), unit->SkinId());
      }
    }
    ResetCameraShake();
  } else {
    SetAbilitySet(nullptr);
  }
  if (_targetSelectorManager) _targetSelectorManager->SetCasterID(casterId);
  if (unit != nullptr) {
    // Comes last, so that a changed attack slot is redrawn from the new unit's set. A unit with no
    // selected slot keeps the slot of the unit before.
    if (const auto* impl = dynamic_cast<const Common::IBaseUnitImpl*>(unit)) {
      if (const Common::IUnitSelectedActiveSlotComponent* selected = impl->SelectedActiveSlot()) {
        SetAttackSlot(selected->SlotTypeId());
      }
    }
  }
}

void HUDModule::RefreshClassType(IUnit* unit) {
  if (unit != nullptr && unit == playerUnit && cameraModule != nullptr) cameraModule->MoveToPlayer(0.0f);
}

void HUDModule::SetUnitDied(IUnit* unit) {
  if (unit == nullptr || !IsHero(*unit)) return;
  if (IsHeroWindowMission(_missionType)) {
    if (auto* heroes = OpenWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow, true, nullptr)) {
      heroes->UpdateDeadHero(HeroIdOf(*unit));
    }
  }
  if (_missionType == MissionType::AsyncPVP) {
    if (auto* pvp = dynamic_cast<IHudAsyncPvpWindow*>(_ingameAsyncPVPWindow)) {
      if (_selfRole.IsValid() && unit->IsControlledBy(_selfRole)) {
        ResetCameraShake();
        pvp->UpdateAlly(unit);
      } else if (_enemyRole.IsValid() && unit->IsControlledBy(_enemyRole)) {
        pvp->UpdateEnemy(unit);
      }
    }
  }
}

void HUDModule::OnChangeHp(const Common::HPChange& hpChange) {
  if (_missionType != MissionType::SyncPVE || hpChange.HPDelta() >= 0 || playerUnit == nullptr) return;
  bool allyDamage = false;
  if (hpChange.Caster() == playerUnit->Id()) {
    allyDamage = false;
  } else {
    IUnit* caster = nullptr;
    for (IUnit* u : Units()) {
      if (u != nullptr && u->Id() == hpChange.Caster()) {
        caster = u;
        break;
      }
    }
    // Damage counts for the ally only if its caster is still among the managed units, is a hero
    // and sides with the player; a vanished or non-hero caster adds nothing.
    if (caster == nullptr || !IsHero(*caster) || !Common::BattleTopology::IsAlly(caster->Role(), playerUnit->Role())) {
      return;
    }
    allyDamage = true;
  }
  if (auto* window = dynamic_cast<IHudDamageWindow*>(_ingameSyncPvpWindow)) {
    window->AddDamage(hpChange.HPDelta(), allyDamage, damagePercent);
  }
}

void HUDModule::UpdateQuestInfo(const Shared::Battle::Trusted::QuestInfo& questInfo) {
  if ((_missionType == MissionType::SyncPVE || _missionType == MissionType::DailyPVE) && questInfo.ID == 1) {
    if (_battleHud != nullptr && _battleHud->scoreboardWidget != nullptr) {
      _battleHud->scoreboardWidget->SetMaxRemainingTime(questInfo.MaxValue);
    }
  }
  if (auto* quests = dynamic_cast<IHudQuestWindow*>(_baseQuestWindow)) quests->UpdateQuest(questInfo);
  // Kept at one entry per ID: an update overwrites its entry in place, so the order of first
  // arrival holds for FinishBattle, which passes this list to the result window.
  for (auto& q : _quests) {
    if (q.ID == questInfo.ID) {
      q = questInfo;
      return;
    }
  }
  _quests.push_back(questInfo);
}

void HUDModule::ShowNonDialogUI(bool show) {
  // Sets the wrapper directly and leaves the visibility counts alone, so a single element hidden
  // by its count during a dialog is still hidden after it.
  if (_battleHud != nullptr && _battleHud->wrapper != nullptr) SetGroupVisible(*_battleHud->wrapper, show);
  UpdateJumpState();
}

void HUDModule::ShowDialog(const Shared::Battle::Trusted::PVEDialog& dialog) {
  HudWindowContext c = Context(WindowList::IngameDialog);
  // Borrowed from the caller; a window that needs the dialog after its init must copy what it
  // uses.
  c.dialog = &dialog;
  c.onDialogHidden = [this](const std::optional<std::string>& id) { OnDialogWasHidden(id); };
  OpenWindow<ArvBaseWindow>(WindowList::IngameDialog, false, &c);
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::IngameSettings, false);
  ShowNonDialogUI(false);
  if (YALGameConfig::Data().useJoystickInput.Value()) {
    UI::CustomEventSystem::InitCustomInput();
    OpenWindow<ArvBaseWindow>(WindowList::PointerWindow, true, nullptr);
  }
}

void HUDModule::OnDialogWasHidden(const std::optional<std::string>& dialogID) {
  if (pveUserInput == nullptr) {
    Shared::Log::e("NO PVE USER INPUT!");
    return;
  }
  ShowNonDialogUI(true);
  pveUserInput->CloseDialog(dialogID);
  if (mServices.replays != nullptr && mServices.replays->IsRecording() && _world != nullptr) {
    mServices.replays->RecordDialogClose(_world->TickEnd());
  }
  if (YALGameConfig::Data().useJoystickInput.Value()) {
    UI::CustomEventSystem::ClearCustomInput();
    if (ArvWindowManager* m = ArvWindowManager::Instance()) m->Close(WindowList::PointerWindow, false);
  }
}

void HUDModule::OnHighlightStop(const std::string& highlightId) {
  if (pveUserInput == nullptr) {
    Shared::Log::e("NO PVE USER INPUT!");
    return;
  }
  pveUserInput->StopHighlight(highlightId);
}

void HUDModule::ChangeElementVisibility(int32_t element, bool value) {
  if (value) {
    _elementsVisibilityController->ShowElement(element);
  } else {
    _elementsVisibilityController->HideElement(element);
  }
  // Read after the count has changed, as one hide among several shows may leave the button
  // visible.
  if (element == HUDElement::JoystickJump) UpdateJumpState();
}

void HUDModule::HighlightElement(int32_t element, const std::string& actionId) {
  _elementsVisibilityController->HightlightElement(element, actionId);
}

void HUDModule::HighlightOffElement(int32_t element, const std::string& actionId) {
  _elementsVisibilityController->HightlightOffElement(element, actionId);
}

void HUDModule::TooltipShow(const std::string& id, const std::string& text) {
  if (auto* a = dynamic_cast<IHudAnnounceWindow*>(ingameAnnounce)) a->ShowTooltip(id, text);
}

void HUDModule::TooltipHide(const std::string& id) {
  if (auto* a = dynamic_cast<IHudAnnounceWindow*>(ingameAnnounce)) a->HideTooltip(id);
}

void HUDModule::ManageWindow(const Shared::Battle::Trusted::ManageWindowEvent& eventData) {
  ArvWindowManager* m = ArvWindowManager::Instance();
  if (m == nullptr) return;
  if (eventData.Close) {
    m->Close(eventData.WindowId, false);
    return;
  }
  // Close wins over Exclusive. An exclusive window already open is left alone, so its init doesn't
  // run a second time; without the flag the window is opened and set up anew.
  if (eventData.Exclusive && m->IsOpened(eventData.WindowId)) return;
  HudWindowContext c = Context(eventData.WindowId);
  c.eventData = &eventData;
  OpenWindow<ArvBaseWindow>(eventData.WindowId, false, &c);
}

void HUDModule::FinishBattle(Common::PlayerResultType result, std::function<void()> onContinue) {
  ResetCameraShake();
  int32_t id = WindowList::AfterBattleWindow;
  if (_missionType == MissionType::TowerPVE) {
    id = WindowList::AfterBattleTowerWindow;
  } else if (_missionType == MissionType::AsyncPVP ||
             (_missionType == MissionType::SyncPVE && result == Common::PlayerResultType::Win)) {
    id = WindowList::AfterBattleAsyncPvp;
  }
  HudWindowContext c = Context(id);
  c.result = result;
  // A PvP battle's result has no quests to show: a duel fought on a
  // mission's level earns none of the mission's stars.
  c.quests = PlayersOfOtherTeams() ? nullptr : &_quests;
  c.onContinue = std::move(onContinue);
  ArvBaseWindow* w = OpenWindow<ArvBaseWindow>(id, false, &c);
  const bool plain = id == WindowList::AfterBattleWindow && _missionType != MissionType::SyncPVE;
  if (w != nullptr && plain && mServices.replays != nullptr && mServices.replays->IsPlaying()) {
    // The window may be closed during the three seconds, so the raw pointer is touched only if
    // this token is still alive.
    std::weak_ptr<const void> life = w->root().Life();
    // Tied to this module as target, so Destroy cancels it along with Update.
    Scheduler().Schedule(Core::ScheduleAction::Of(this, "ForceCloseAfterBattle",
                                                  [w, life] {
                                                    if (life.expired()) return;
                                                    if (auto* closing = dynamic_cast<IHudForceClose*>(w)) {
                                                      closing->ForceClose();
                                                    }
                                                  }),
                         3.0);
  }
  if (YALGameConfig::Data().useJoystickInput.Value()) {
    UI::CustomEventSystem::InitCustomInput();
    OpenWindow<ArvBaseWindow>(WindowList::PointerWindow, true, nullptr);
  }
}

void HUDModule::ResetCameraShake() {
  if (cameraModule != nullptr) cameraModule->ResetCameraShake();
}

void HUDModule::EndBattleMessage() { Shared::Log::w("EndBattleMessage"); }

void HUDModule::Destroy() {
  if (mDestroyed) return;
  mDestroyed = true;
  // Registered elements may be windows, so the controller lets go of them while they still exist;
  // CloseAll comes last.
  if (_elementsVisibilityController) _elementsVisibilityController->Destroy();
  if (_targetSelectorManager) _targetSelectorManager->OnBattleExit();
  if (_userInputHandler != nullptr) _userInputHandler->SetTargetListener(nullptr);
  _userInputHandler = nullptr;
  if (mScheduled) {
    Scheduler().UnscheduleAllByTarget(this);
    mScheduled = false;
  }
  // Cleared before the windows close: a callback fired by CloseAll then meets null pointers, which
  // the methods here test for.
  cameraModule = nullptr;
  _targetSelectorManager.reset();
  _unitsModule = nullptr;
  _ingameAsyncPVPWindow = nullptr;
  _playerHeroSet = nullptr;
  _battleHud = nullptr;
  ingameAnnounce = nullptr;
  _baseQuestWindow = nullptr;
  _ingameSyncPvpWindow = nullptr;
  mCharacterWindow = nullptr;
  if (ArvWindowManager* m = ArvWindowManager::Instance()) m->CloseAll(true);
}

// --- ITargetListener ---

std::span<IUnit* const> HUDModule::Units() const {
  return _unitsModule != nullptr ? _unitsModule->ManagedUnits() : std::span<IUnit* const>();
}

void HUDModule::TargetToAttackChanged(IUnit* target) {
  if (!_targetSelectorManager) return;
  if (target != nullptr) {
    _targetSelectorManager->ShowTargetIndicator(target, IHudTargetSelector::TargetIndicator);
  } else {
    _targetSelectorManager->HideTargetIndicator(IHudTargetSelector::TargetIndicator);
  }
}

void HUDModule::OnAbilityAim(const Common::IAbilitySlotInfo* slotInfo) {
  if (_unitsModule != nullptr && _unitsModule->HasControlledBehaviour()) _unitsModule->RefreshAbilityAnimation(slotInfo);
}

void HUDModule::OnAbilityShot() {
  if (_unitsModule != nullptr && _unitsModule->HasControlledBehaviour()) _unitsModule->RefreshAbilityAnimation(nullptr);
}

Geom2d::Vector HUDModule::ClampInputByCamera(Geom2d::Vector rawInput) {
  if (cameraModule == nullptr) return rawInput;
  const int32_t visibility = cameraModule->UserVisibility();
  // Only x is held back: at visibility 1 an input of (-0.7, 0.4) becomes (0, 0.4), while (0.7,
  // 0.4) passes; at 2 it is the other way round. Without a camera the input is unchanged.
  if (visibility == 1 && rawInput.x < 0.0f) rawInput.x = 0.0f;
  if (visibility == 2 && rawInput.x > 0.0f) rawInput.x = 0.0f;
  return rawInput;
}

}  // namespace Client::Battle::View
