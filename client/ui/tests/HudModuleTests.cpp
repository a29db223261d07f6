#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "client/app/director/Scheduler.h"
#include "client/ui/battle/BattleCamera.h"
#include "client/ui/battle/HUDModule.h"
#include "client/ui/battle/HudWindows.h"
#include "client/ui/battle/IngameCharacterWindow.h"
#include "client/ui/framework/WindowList.h"
#include "testing/ui/HudModuleFakes.h"
#include "client/app/config/YALGameConfig.h"
#include "testing/LogCapture.h"
#include "testing/battle/AimWorld.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using namespace HudTest;
using Client::Battle::JoystickButtonType;
using Client::UI::WindowList;
using Shared::Time;
using Testing::Ui::UiRig;

constexpr int32_t STAND_INS[] = {2, 3, 4, 7, 9, 18, 24, 33, 83, 84, 90, 102, 108};

std::unique_ptr<Shared::Battle::Common::PlayerHero> Hero(int16_t id, int16_t skin) {
  auto h = std::make_unique<Shared::Battle::Common::PlayerHero>();
  h->SetHeroId(id);
  h->SetSkinId(skin);
  return h;
}

// The module over a rig whose catalogue holds the HUD's own windows and a
// stand-in for each window of others; the registration table records what
// each stand-in's set-up got.
class HudModuleTest : public ::testing::Test {
 protected:
  // `withFoe`: a player of the other team among the battle's players.
  void Make(MissionType type, BattleMode mode = BattleMode::AsyncPVE, bool withFoe = true) {
    UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) {
      for (int32_t id : STAND_INS) {
        Client::UI::ArvWindowSettings::Entry e;
        e.id = id;
        e.name = "W" + std::to_string(id);
        e.windowTemplate = [id] { return std::make_unique<StandInWindow>("W" + std::to_string(id), id); };
        s.data.push_back(std::move(e));
      }
      HudWindows::AddTo(s);
    };
    rig = std::make_unique<UiRig>(o);
    for (int32_t id : STAND_INS) {
      HudWindowRegistry::Register(id, [this](Client::UI::ArvBaseWindow&, const HudWindowContext& c) {
        contexts.push_back(c);
      });
    }
    mission.Type = type;
    mission.Uid = "tower-7";
    const PlayerRole me(0, 0), friendRole(0, 1), foe(1, 0);
    auto own = std::make_unique<PlayerData>();
    own->AddHero(Hero(11, 1));
    own->AddHero(Hero(12, 2));
    players = std::make_unique<PlayerDataSet>();
    players->Add(me, std::move(own));
    auto mate = std::make_unique<PlayerData>();
    mate->AddHero(Hero(21, 0));
    players->Add(friendRole, std::move(mate));
    if (withFoe) {
      auto enemy = std::make_unique<PlayerData>();
      enemy->AddHero(Hero(31, 0));
      players->Add(foe, std::move(enemy));
    }
    HUDModule::Services services;
    services.scheduler = &scheduler;
    services.targetSelector = std::make_unique<FakeTargets>(targetLog);
    hud = std::make_unique<HUDModule>(me, mode, mission, &camera, &units, players.get(), std::move(services));
    ctl = std::make_unique<FakeWorldCtl>(world);
    hud->ConnectToBattle(ctl.get());
  }
  void TearDown() override {
    hud.reset();
    HudWindowRegistry::Clear();
    rig.reset();
  }
  // One scheduler frame `seconds` later.
  void Step(double seconds) {
    now += seconds;
    scheduler.Update();
  }
  std::vector<std::string> Stack() const { return rig->Stack(); }
  ArvJoystick& J(JoystickButtonType t) { return *hud->Hud()->FindJoystick(t); }
  StandInWindow* StandIn(int32_t id) {
    return rig->Manager().SearchWindow<StandInWindow>(id);
  }

  double now = 0.0;
  Client::Core::Scheduler scheduler{[this] { return now; }};
  std::unique_ptr<UiRig> rig;
  MissionInfo mission;
  std::unique_ptr<PlayerDataSet> players;
  FakeCamera camera;
  FakeUnits units;
  std::vector<std::string> targetLog;
  FakeWorldView world;
  std::unique_ptr<FakeWorldCtl> ctl;
  std::vector<HudWindowContext> contexts;
  std::unique_ptr<HUDModule> hud;
};

// The windows of each mission type as they stand (the unit UI layer first;
// the announce window, opened last, moved just under the HUD so that a
// hit's vignette never covers the controls) and what their set-up gets.
TEST_F(HudModuleTest, WindowsPerMissionType) {
  const struct {
    MissionType type;
    std::vector<std::string> stack;
  } rows[] = {
      {MissionType::BasePVE, {"W2", "BattleHud", "W4", "IngameCharacterWindow"}},
      {MissionType::AlternativePVE_3, {"W2", "BattleHud", "W4", "IngameCharacterWindow"}},
      {MissionType::DailyPVE, {"W2", "BattleHud", "W33"}},
      {MissionType::TowerPVE, {"W2", "BattleHud", "W83"}},
      {MissionType::AsyncPVP, {"W2", "BattleHud", "W90"}},
      {MissionType::SyncPVE, {"W2", "BattleHud", "W108"}},
      {MissionType::SkillModePVE, {"W2", "BattleHud", "W4"}},
      {MissionType::AgregatorPVE, {"W2", "BattleHud", "W4"}},
  };
  for (const auto& r : rows) {
    Make(r.type);
    std::vector<std::string> stack = Stack();
    // The unit UI layer opens first when the catalogue has it.
    if (!stack.empty() && stack.front() == "IngameUnitUI") stack.erase(stack.begin());
    EXPECT_EQ(stack, r.stack) << int(r.type);
    EXPECT_EQ(units.missionType, r.type);
    ASSERT_GE(contexts.size(), 2u);
    EXPECT_EQ(contexts.back().windowId, WindowList::IngameAnnounce);
    EXPECT_EQ(contexts.back().visibility, &hud->VisibilityController());
    const HudWindowContext& first = contexts.front();
    if (r.type == MissionType::AsyncPVP) {
      ASSERT_EQ(first.allyHeroes.size(), 2u);
      EXPECT_EQ(first.allyHeroes[1]->HeroId(), 12);
      ASSERT_EQ(first.enemyHeroes.size(), 1u) << "the last other role wins";
      EXPECT_EQ(first.enemyHeroes[0]->HeroId(), 31);
    }
    if (r.type == MissionType::TowerPVE) {
      EXPECT_EQ(first.allyHeroes.size(), 2u);
      EXPECT_EQ(first.mission->Uid, "tower-7");
    }
    if (r.type == MissionType::SyncPVE) {
      ASSERT_NE(first.own, nullptr);
      ASSERT_NE(first.ally, nullptr);
      EXPECT_EQ(first.ally->Heroes()[0]->HeroId(), 21);
    }
    if (r.type == MissionType::BasePVE || r.type == MissionType::DailyPVE) {
      EXPECT_TRUE(hud->VisibilityController().IsShown(HUDElement::IngameSideQuestsWindow));
    }
    if (HUDModule::IsHeroWindowMission(r.type)) {
      auto* heroes = rig->Manager().SearchWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow);
      ASSERT_NE(heroes, nullptr);
      EXPECT_EQ(heroes->Units(), (std::vector<int16_t>{r.type == MissionType::BasePVE ? int16_t(11) : int16_t(1),
                                                       r.type == MissionType::BasePVE ? int16_t(12) : int16_t(2)}));
      EXPECT_FALSE(hud->VisibilityController().IsShown(HUDElement::IngameCharacterWindow)) << "registered, then hidden";
      EXPECT_FALSE(rig->Visible("IngameCharacterWindow/wrapper"));
    }
    TearDown();
    contexts.clear();
  }
}

// Cooldowns through the periodic update: none below 0.5 s and none of a
// cast on ATTACK, but ATTACK shows its foreground clip reload.
TEST_F(HudModuleTest, PeriodicUpdateShowsCooldowns) {
  Make(MissionType::SkillModePVE);
  HudAbilitySet set;
  HudSlot* attack = set.Add(AbilitySlotType::Active, 0, 100);
  HudSlot* quick = set.Add(AbilitySlotType::Active, 2, 102);
  HudSlot* slow = set.Add(AbilitySlotType::Active, 3, 103);
  world.serverTime = Time::FromSeconds(10.0);
  world.tickStart = Time::FromSeconds(10.0);
  attack->Cooldown = Shared::DeltaTime::FromSeconds(2.0);
  attack->ReadyAt = Time::FromSeconds(11.0);
  quick->Cooldown = Shared::DeltaTime::FromSeconds(0.4);
  quick->ReadyAt = Time::FromSeconds(10.3);
  slow->Cooldown = Shared::DeltaTime::FromSeconds(8.0);
  slow->ReadyAt = Time::FromSeconds(13.0);
  hud->SetAbilitySet(&set);
  EXPECT_EQ(J(JoystickButtonType::ATTACK).AbilityId(), 100);
  EXPECT_EQ(J(JoystickButtonType::BUTTON_3).AbilityId(), 103);
  Step(0.07);
  EXPECT_EQ(J(JoystickButtonType::ATTACK).Cooldown(), 0.0f) << "no cast cooldown on ATTACK";
  EXPECT_EQ(J(JoystickButtonType::BUTTON_2).Cooldown(), 0.0f) << "below 0.5 s";
  EXPECT_FLOAT_EQ(J(JoystickButtonType::BUTTON_3).Cooldown(), 3.0f);
  EXPECT_EQ(rig->Text("BattleHud/wrapper/ability3/cooldownText"), "3");
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/ability3/cooldown")->circle->FillAmount(), 3.0f / 8.0f);
  // A foreground clip reload shows on ATTACK.
  attack->ClipReloading = true;
  attack->ReloadCooldown = Shared::DeltaTime::FromSeconds(4.0);
  Step(0.07);
  EXPECT_FLOAT_EQ(J(JoystickButtonType::ATTACK).Cooldown(), 1.0f);
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/attack/cooldown")->circle->FillAmount(), 0.25f);
  // Nothing runs between the scheduler's beats.
  slow->ReadyAt = Time::FromSeconds(12.0);
  Step(0.03);
  EXPECT_FLOAT_EQ(J(JoystickButtonType::BUTTON_3).Cooldown(), 3.0f);
  Step(0.04);
  EXPECT_FLOAT_EQ(J(JoystickButtonType::BUTTON_3).Cooldown(), 2.0f);
}

// Clips: the count and its colour, the enable state of a dry clip, the
// reload ring of a background reload (the share still to go) and of a
// recharge, and the controlled unit's own widget (the share done).
TEST_F(HudModuleTest, ClipsReloadsAndTheOwnWidget) {
  Make(MissionType::SkillModePVE);
  HudAbilitySet set;
  HudSlot* attack = set.Add(AbilitySlotType::Active, 0, 100);
  HudSlot* gun = set.Add(AbilitySlotType::Active, 2, 102);
  for (HudSlot* s : {attack, gun}) {
    s->CastLimits = true;
    s->Clip = 10;
    s->CountLimit = 30;
    s->Available = 25;
    s->InClip = 2;
    s->ReloadCooldown = Shared::DeltaTime::FromSeconds(4.0);
  }
  world.serverTime = world.tickStart = Time::FromSeconds(20.0);
  hud->SetAbilitySet(&set);
  hud->SetAttackSlot(AbilitySlotId(0));
  units.behaviour = true;
  Step(0.07);
  EXPECT_EQ(rig->Text("BattleHud/wrapper/attack/ammo/current"), "2");
  EXPECT_EQ(rig->TextColorOf("BattleHud/wrapper/attack/ammo/current"), (Client::UI::Color{255, 0, 0, 255}));
  EXPECT_EQ(rig->Text("BattleHud/wrapper/attack/ammo/total"), "/10");
  EXPECT_FALSE(J(JoystickButtonType::BUTTON_2).IsLocked());
  EXPECT_EQ(units.widget.ammo, 2);
  EXPECT_EQ(units.widget.clip, 10);
  EXPECT_EQ(units.widget.reload, 0.0f);
  // Dry and not reloading: the ability button locks (ATTACK never does).
  attack->InClip = gun->InClip = 0;
  Step(0.07);
  EXPECT_TRUE(J(JoystickButtonType::BUTTON_2).IsLocked());
  EXPECT_FALSE(J(JoystickButtonType::ATTACK).IsLocked());
  // A background reload with 1 s of 4 to go.
  gun->ClipReloading = gun->Background = true;
  gun->ReloadDoneAt = Time::FromSeconds(21.0);
  Step(0.07);
  EXPECT_FALSE(J(JoystickButtonType::BUTTON_2).IsLocked());
  EXPECT_FLOAT_EQ(rig->Find("BattleHud/wrapper/ability2/cooldown")->circle->FillAmount(), 0.0f);
  // The foreground reload of the attack: 1 s of 4 left, three quarters done.
  attack->ClipReloading = true;
  attack->ReloadDoneAt = Time::FromSeconds(21.0);
  Step(0.07);
  EXPECT_FLOAT_EQ(units.widget.reload, 0.75f);
  EXPECT_FLOAT_EQ(units.skeletonReload, 0.75f);
  // A clip reload of no length shows nothing rather than dividing by zero.
  attack->ReloadCooldown = Shared::DeltaTime::Zero();
  Step(0.07);
  EXPECT_EQ(units.widget.reload, 0.0f);
}

// A temporary replacement ending at 12.0 s is refreshed by the first update
// whose tick starts after it, once.
TEST_F(HudModuleTest, ReplacementEndsOnTheFirstLaterTick) {
  Make(MissionType::SkillModePVE);
  HudAbilitySet set;
  set.Add(AbilitySlotType::Active, 2, 102);
  set.Add(AbilitySlotType::Active, 5, 777);
  set.Replace(AbilitySlotType::Active, 2, 5, Time::FromSeconds(12.0));
  world.serverTime = world.tickStart = Time::FromSeconds(10.0);
  hud->SetAbilitySet(&set);
  EXPECT_EQ(J(JoystickButtonType::BUTTON_2).AbilityId(), 777);
  EXPECT_EQ(hud->ReplaceTime(2), Time::FromSeconds(12.0));
  set.ClearReplacements();
  for (double t : {11.9, 12.0}) {
    world.serverTime = world.tickStart = Time::FromSeconds(t);
    Step(0.07);
    EXPECT_EQ(J(JoystickButtonType::BUTTON_2).AbilityId(), 777) << t;
  }
  world.serverTime = world.tickStart = Time::FromSeconds(12.05);
  Step(0.07);
  EXPECT_EQ(J(JoystickButtonType::BUTTON_2).AbilityId(), 102);
  EXPECT_EQ(hud->ReplaceTime(2), Time::Zero());
}

// The input handler: the HUD becomes its target listener with the attack
// slot; element 5 switches jumping; the camera clamps moves at its edges.
TEST_F(HudModuleTest, InputHandlerJumpAndCameraClamp) {
  Make(MissionType::SkillModePVE);
  FakeInput first, second;
  hud->SetAttackSlot(AbilitySlotId(1));
  hud->UpdateUserInputHandler(&first);
  EXPECT_EQ(first.listener, hud.get());
  EXPECT_EQ(first.attackSlot, AbilitySlotId(1));
  EXPECT_EQ(first.jump, false) << "the jump button is registered hidden";
  hud->ChangeElementVisibility(HUDElement::JoystickJump, true);
  EXPECT_EQ(first.jump, true);
  hud->ChangeElementVisibility(HUDElement::JoystickJump, false);
  EXPECT_EQ(first.jump, false);
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/jump"));
  hud->UpdateUserInputHandler(&second);
  EXPECT_EQ(first.listener, nullptr);
  EXPECT_EQ(second.listener, hud.get());
  const struct {
    int32_t visibility;
    Geom2d::Vector in, out;
  } clamps[] = {{0, {-1, 0.5f}, {-1, 0.5f}}, {1, {-1, 0.5f}, {0, 0.5f}}, {1, {1, 0.5f}, {1, 0.5f}},
                {2, {1, -0.5f}, {0, -0.5f}}, {2, {-1, 0}, {-1, 0}}};
  for (const auto& c : clamps) {
    camera.visibility = c.visibility;
    EXPECT_EQ(hud->ClampInputByCamera(c.in), c.out) << c.visibility;
  }
  Testing::Aiming::AimUnit target(7, PlayerRole(1, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  hud->TargetToAttackChanged(&target);
  hud->TargetToAttackChanged(nullptr);
  EXPECT_EQ(targetLog, (std::vector<std::string>{"show 7 3", "hide 3"}));
  hud->UpdateUserInputHandler(nullptr);
}

// Dialogs hide the HUD and bring it back; without the scenario's input a
// close or a highlight stop says "NO PVE USER INPUT!" and does nothing.
TEST_F(HudModuleTest, DialogsHideAndRestoreTheHud) {
  Make(MissionType::SkillModePVE);
  Testing::LogCapture log;
  Shared::Battle::Trusted::PVEDialog dialog;
  dialog.ID = "intro";
  hud->ShowDialog(dialog);
  ASSERT_FALSE(contexts.empty());
  EXPECT_EQ(contexts.back().windowId, WindowList::IngameDialog);
  EXPECT_EQ(contexts.back().dialog, &dialog);
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/attack"));
  contexts.back().onDialogHidden(std::string("intro"));
  EXPECT_FALSE(rig->Visible("BattleHud/wrapper/attack")) << "nothing without the scenario's input";
  int lines = 0;
  for (const auto& t : log.Texts()) lines += t == "NO PVE USER INPUT!";
  EXPECT_EQ(lines, 1);
  FakePve pve;
  hud->pveUserInput = &pve;
  hud->ChangeElementVisibility(HUDElement::JoystickAttack, true);
  contexts.back().onDialogHidden(std::string("intro"));
  EXPECT_TRUE(rig->Visible("BattleHud/wrapper/attack"));
  EXPECT_EQ(pve.closed, std::vector<std::string>{"intro"});
  // A highlight's stop reaches the scenario.
  hud->HighlightElement(HUDElement::SettingsExit, "tap-settings");
  hud->HighlightOffElement(HUDElement::SettingsExit, "tap-settings");
  EXPECT_EQ(pve.stopped, std::vector<std::string>{"tap-settings"});
}

// Quests replace their stored state by id; quest 1 of a daily mission turns
// the timer into a countdown; the quest window hears of each.
TEST_F(HudModuleTest, QuestsAndTheCountdown) {
  Make(MissionType::DailyPVE);
  Shared::Battle::Trusted::QuestInfo q1, q2, q1b;
  q1.ID = 1;
  q1.MaxValue = 120;
  q2.ID = 2;
  q1b.ID = 1;
  q1b.CurrValue = 5;
  q1b.MaxValue = 120;
  hud->UpdateQuestInfo(q1);
  hud->UpdateQuestInfo(q2);
  hud->UpdateQuestInfo(q1b);
  ASSERT_EQ(hud->Quests().size(), 2u);
  EXPECT_EQ(hud->Quests()[0].CurrValue, 5);
  EXPECT_EQ(hud->Hud()->scoreboardWidget->MaxRemainingTime(), 120);
  EXPECT_EQ(rig->Text("BattleHud/timer/label"), "02:00");
  EXPECT_EQ(StandIn(33)->calls, (std::vector<std::string>{"quest 1", "quest 2", "quest 1"}));
}

// The after-battle window by mission type and result.
TEST_F(HudModuleTest, AfterBattleWindowByMissionType) {
  const struct {
    MissionType type;
    PlayerResultType result;
    int32_t window;
  } rows[] = {
      {MissionType::TowerPVE, PlayerResultType::DefeatHeroDeath, 84},
      {MissionType::AsyncPVP, PlayerResultType::DefeatTimeout, 102},
      {MissionType::SyncPVE, PlayerResultType::Win, 102},
      {MissionType::SyncPVE, PlayerResultType::DefeatLeave, 18},
      {MissionType::BasePVE, PlayerResultType::Win, 18},
      {MissionType::DailyPVE, PlayerResultType::DefeatTimeout, 18},
  };
  for (const auto& r : rows) {
    Make(r.type);
    int continued = 0;
    camera.shakeResets = 0;
    hud->FinishBattle(r.result, [&] { ++continued; });
    EXPECT_GE(camera.shakeResets, 1);
    ASSERT_FALSE(contexts.empty());
    const HudWindowContext& c = contexts.back();
    EXPECT_EQ(c.windowId, r.window) << int(r.type);
    EXPECT_EQ(c.result, r.result);
    EXPECT_EQ(c.quests, &hud->Quests());
    ASSERT_TRUE(c.onContinue);
    c.onContinue();
    EXPECT_EQ(continued, 1);
    EXPECT_TRUE(rig->Manager().IsOpened(r.window));
    TearDown();
    contexts.clear();
  }
}

// A relay battle's result: PvP (a player of the other team) shows the
// general window without the mission's quests (a duel earns none of its
// stars); co-op, played against the mission as PvE is, keeps them.
TEST_F(HudModuleTest, APvpResultShowsNoQuestsAndACoopResultKeepsThem) {
  const struct {
    const char* name;
    BattleMode mode;
    bool foe;
    bool quests;
  } rows[] = {{"pvp", BattleMode::SyncPVP, true, false},
              {"co-op", BattleMode::SyncPVP, false, true},
              {"pve beside another team's player", BattleMode::AsyncPVE, true, true}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    Make(MissionType::BasePVE, r.mode, r.foe);
    hud->FinishBattle(PlayerResultType::DefeatTimeout, [] {});
    ASSERT_FALSE(contexts.empty());
    const HudWindowContext& c = contexts.back();
    EXPECT_EQ(c.windowId, 18);
    EXPECT_EQ(c.quests, r.quests ? &hud->Quests() : nullptr);
    TearDown();
    contexts.clear();
  }
}

// Scenario window requests: a close closes; an exclusive request for an
// open window does nothing; others open with the event.
TEST_F(HudModuleTest, ScenarioWindowRequests) {
  Make(MissionType::SkillModePVE);
  Shared::Battle::Trusted::ManageWindowEvent open;
  open.WindowId = 24;
  open.Param = 3;
  hud->ManageWindow(open);
  ASSERT_TRUE(rig->Manager().IsOpened(24));
  EXPECT_EQ(contexts.back().eventData, &open);
  const size_t setUps = contexts.size();
  open.Exclusive = true;
  hud->ManageWindow(open);
  EXPECT_EQ(contexts.size(), setUps);
  Shared::Battle::Trusted::ManageWindowEvent close;
  close.WindowId = 24;
  close.Close = true;
  hud->ManageWindow(close);
  rig->Run(0.5f);
  EXPECT_FALSE(rig->Manager().IsOpened(24));
  // A window no catalogue has is none: logged once, nothing else.
  Testing::LogCapture log;
  ResetMissingWindows();
  Shared::Battle::Trusted::ManageWindowEvent missing;
  missing.WindowId = 4242;
  hud->ManageWindow(missing);
  hud->ManageWindow(missing);
  int lines = 0;
  for (const auto& t : log.Texts()) lines += t == "Window 4242 cannot be opened";
  EXPECT_EQ(lines, 1);
}

// Hero switches and deaths reach the hero row; the world hears the choice.
TEST_F(HudModuleTest, HeroSwitchesAndDeaths) {
  Make(MissionType::BasePVE);
  auto* heroes = rig->Manager().SearchWindow<IngameCharacterWindow>(WindowList::IngameCharacterWindow);
  ASSERT_NE(heroes, nullptr);
  HudAbilitySet set;
  Testing::Aiming::AimUnit first(1, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  first.Abilities = &set;
  hud->ChangePlayerUnit(&first);
  EXPECT_EQ(camera.moves, 1);
  EXPECT_EQ(targetLog.back(), "caster 1");
  // AimUnit's description id is 100 + id: no portrait has 101.
  EXPECT_EQ(heroes->SelectedHeroIndex(), 0);
  heroes->UpdateSelectedHero(11);
  ASSERT_TRUE(heroes->Items()[0]->IsSelected());
  EXPECT_TRUE(heroes->OnSelect(heroes->Items()[1]));
  EXPECT_EQ(ctl->selected, std::vector<int32_t>{1});
  EXPECT_EQ(hud->characterSwapCount, 1);
  EXPECT_FALSE(heroes->OnSelect(heroes->Items()[0])) << "the active hero";
  hud->SetUnitDied(&first);
  hud->SelectHero(0);
  EXPECT_EQ(ctl->selected, (std::vector<int32_t>{1, 0}));
  hud->ChangePlayerUnit(nullptr);
  EXPECT_EQ(hud->AbilitySet(), nullptr);
  EXPECT_EQ(targetLog.back(), "caster " + std::to_string(Shared::Battle::Common::EntityId::Invalid.mId));
}

// Damage share in co-op PvE: the player's own hits and an allied hero's
// reach the window; a foe's and a heal do not.
TEST_F(HudModuleTest, DamageShareCountsOwnAndAlliedHeroes) {
  Make(MissionType::SyncPVE);
  Testing::Aiming::AimUnit me(1, PlayerRole(0, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  Testing::Aiming::AimUnit mate(2, PlayerRole(0, 1), UnitClassType::Hero, Geom2d::Vector::Zero);
  Testing::Aiming::AimUnit minion(3, PlayerRole(0, 1), UnitClassType::Minion, Geom2d::Vector::Zero);
  Testing::Aiming::AimUnit foe(4, PlayerRole(1, 0), UnitClassType::Hero, Geom2d::Vector::Zero);
  units.units = {&me, &mate, &minion, &foe};
  hud->ChangePlayerUnit(&me);
  auto hit = [&](int32_t caster, int32_t delta) {
    HPChange* c = HPChange::Construct(EntityId(caster), EntityId(9), false, ChangeHPMode(0), delta);
    hud->OnChangeHp(*c);
    c->Release();
  };
  hit(1, -10);
  hit(2, -20);
  hit(3, -30);
  hit(4, -40);
  hit(1, 15);
  EXPECT_EQ(StandIn(108)->calls, (std::vector<std::string>{"damage -10 own", "damage -20 ally"}));
  EXPECT_EQ(hud->damagePercent, 42);
}

// Destroy: every element shown again, the indicator told, the handler
// detached, the update gone and every window closed.
TEST_F(HudModuleTest, DestroyUndoesEverything) {
  Make(MissionType::SkillModePVE);
  FakeInput input;
  hud->UpdateUserInputHandler(&input);
  EXPECT_EQ(scheduler.Count(), 1u);
  hud->Destroy();
  EXPECT_EQ(input.listener, nullptr);
  EXPECT_EQ(scheduler.Count(), 0u);
  EXPECT_EQ(targetLog.back(), "exit");
  EXPECT_EQ(input.jump, false);
  EXPECT_TRUE(rig->Manager().OpenedWindows().empty());
  hud->Destroy();
}

}  // namespace

namespace {

// The camera seen by the HUD: the module's moves go to the battle camera;
// a camera without its rig is inert and reports the hero as visible.
TEST(CameraHud, ForwardsToTheBattleCamera) {
  Testing::LogCapture log;
  Client::Battle::View::LevelDataStorage level;
  Client::Battle::View::CameraModule2 camera(Client::CameraSettings{}, &level, [](std::string_view) {
    return std::unique_ptr<Client::Battle::View::CameraRigAsset>();
  });
  Client::Battle::View::CameraHud hud(camera);
  hud.MoveToPlayer(0.0f);
  hud.ResetCameraShake();
  EXPECT_EQ(hud.UserVisibility(), 0);
  camera.Destroy();
}

}  // namespace
