// The HUD module's periodic update over twelve slot buttons: cooldown
// rings and labels, clip counts and colours, reload rings and the enable
// state, every value changing each update. Once warm it allocates nothing.
// No peer does this work; the figure is the floor.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/director/Scheduler.h"
#include "client/battle/world/BattleInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/HUDModule.h"
#include "client/ui/battle/HudWindows.h"
#include "testing/ui/HudModuleFakes.h"
#include "testing/ui/UiRig.h"

namespace {

using namespace Client::Battle::View;
using namespace HudTest;
using Client::Battle::JoystickButtonType;
using Client::UI::UIElement;
using Testing::Ui::UiRig;

// The buttons beyond the HUD's own that carry slots, as controls like the
// template's ability buttons.
constexpr JoystickButtonType EXTRA[] = {JoystickButtonType::BUTTON_4, JoystickButtonType::BUTTON_5,
                                         JoystickButtonType::BUTTON_6, JoystickButtonType::SUMMON_PW,
                                         JoystickButtonType::BUTTON_7, JoystickButtonType::BUTTON_8,
                                         JoystickButtonType::BUTTON_9};

struct Bench {
  Bench() {
    UiRig::Options o;
    o.windows = [](Client::UI::ArvWindowSettings& s) { HudWindows::AddTo(s); };
    rig = std::make_unique<UiRig>(o);
    mission.Type = MissionType::SkillModePVE;
    HUDModule::Services services;
    services.scheduler = &scheduler;
    hud = std::make_unique<HUDModule>(PlayerRole(0, 0), BattleMode::AsyncPVE, mission, nullptr, &units, nullptr,
                                      std::move(services));
    BattleHud* window = hud->Hud();
    UIElement& wrapper = *window->wrapper;
    for (JoystickButtonType t : EXTRA) {
      UIElement& control = wrapper.AddChild("extra" + std::to_string(int(t)));
      control.SetFixed({0.5f, 0.5f}, {120.0f, 120.0f});
      UIElement& ring = control.AddChild("cooldown");
      ring.SetStretch();
      ring.circle = std::make_unique<Client::UI::UICircle>();
      UIElement& label = control.AddChild("cooldownText");
      label.hasLabel = true;
      UIElement& ammo = control.AddChild("ammo");
      UIElement& current = ammo.AddChild("current");
      current.hasLabel = true;
      UIElement& total = ammo.AddChild("total");
      total.hasLabel = true;
      ammoWidgets.push_back(std::make_unique<AmmoWidget>(&current, &total));
      ammoWidgets.back()->root = &ammo;
      ammoWidgets.back()->setTotalAsClipCount = true;
      ArvJoystick::Settings s;
      s.canvasGroup = &control;
      s.battleHud = window;
      s.buttonType = t;
      s.lockGroup = 1;
      s.cooldownImage = &ring;
      s.cooldownText = &label;
      s.ammoWidget = ammoWidgets.back().get();
      extra.push_back(std::make_unique<ArvJoystick>(s));
      window->arvJoysticks.push_back(extra.back().get());
    }
    // Twelve slots: attack, buttons 1 to 6, summon and special, 7 to 9.
    const int8_t active[] = {0, 1, 2, 3, 4, 5, 6, 12, 13, 14};
    for (int8_t id : active) slots.push_back(set.Add(AbilitySlotType::Active, id, 100 + id));
    slots.push_back(set.Add(AbilitySlotType::SummonersPower, 0, 200));
    slots.push_back(set.Add(AbilitySlotType::SummonersPower, 1, 201));
    int32_t k = 0;
    for (HudSlot* s : slots) {
      s->Cooldown = Shared::DeltaTime::FromSeconds(6.0 + k);
      s->CastLimits = true;
      s->Clip = 10;
      s->CountLimit = 40;
      s->Available = 30;
      s->ReloadCooldown = Shared::DeltaTime::FromSeconds(3.0);
      ++k;
    }
    world.serverTime = world.tickStart = Shared::Time::FromSeconds(100.0);
    ctl = std::make_unique<FakeWorldCtl>(world);
    hud->ConnectToBattle(ctl.get());
    hud->SetAbilitySet(&set);
    hud->SetAttackSlot(Shared::Battle::Common::AbilitySlotId(0));
  }
  ~Bench() {
    hud.reset();
    for (auto& j : extra) j.reset();
    rig.reset();
  }
  // One update 1/15 s on: every slot's cooldown, clip and reload move.
  void Step() {
    ++frame;
    world.serverTime = world.tickStart = Shared::Time::FromMiliseconds(100000 + frame * 67);
    int32_t k = 0;
    for (HudSlot* s : slots) {
      const int32_t phase = (frame + k) % 40;
      s->ReadyAt = Shared::Time::FromMiliseconds(world.serverTime.MilliSeconds() + phase * 150);
      s->InClip = (frame + k) % 11;
      s->ClipReloading = s->Background = s->InClip == 0;
      s->ReloadDoneAt = Shared::Time::FromMiliseconds(world.serverTime.MilliSeconds() + 1000);
      ++k;
    }
    // The update itself: the scheduler's own beat copies its record.
    hud->Update();
  }

  double now = 0.0;
  int32_t frame = 0;
  Client::Core::Scheduler scheduler{[this] { return now; }};
  std::unique_ptr<UiRig> rig;
  MissionInfo mission;
  FakeUnits units;
  FakeWorldView world;
  std::unique_ptr<FakeWorldCtl> ctl;
  HudAbilitySet set;
  std::vector<HudSlot*> slots;
  std::vector<std::unique_ptr<AmmoWidget>> ammoWidgets;
  std::vector<std::unique_ptr<ArvJoystick>> extra;
  std::unique_ptr<HUDModule> hud;
};

void BM_HudUpdate12Slots(benchmark::State& state) {
  Bench b;
  for (int i = 0; i < 200; ++i) b.Step();
  // The buttons show what the slots say before anything is timed: the
  // nine of ability slots their abilities, all twelve their clips.
  int32_t withAbility = 0;
  for (ArvJoystick* j : b.hud->Hud()->arvJoysticks) withAbility += j->AbilityId() >= 0;
  bool ok = withAbility == 9;
  for (size_t i = 0; i < b.extra.size(); ++i) {
    const HudSlot* slot = b.slots[i < 3 ? 4 + i : (i == 3 ? 10 : 7 + (i - 4))];
    ok = ok && b.extra[i]->settings().ammoWidget->CurrentAmmo() == slot->InClip;
  }
  if (!BenchSupport::Check(state, ok, "the HUD does not show the twelve slots")) return;
  BenchSupport::AllocationCount count(state);
  for (auto _ : state) {
    b.Step();
    benchmark::DoNotOptimize(b.hud->Hud());
  }
  BenchSupport::Floor(state);
}
BENCHMARK(BM_HudUpdate12Slots);

}  // namespace

int main(int argc, char** argv) { return BenchSupport::RunWithRatios(argc, argv, "The HUD module's update", {}); }
