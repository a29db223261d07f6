// The input path from an SDL event to the tick's command: key events and
// mouse moves pushed into SDL's queue, polled by the SDL backend into the
// platform's queue, taken by the battle's input router to the HUD's
// controls (the attack pressed and let go inside one poll, the pointer
// through the windows' hit test), and read by the next tick's human input,
// which sends the attack's cast and a move. One operation is one event,
// the tick's share included. The aim: under 2 microseconds an event and no
// allocation once warm. No peer does this work; the figure is the floor.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench/BenchSupport.h"
#include "battle/common/commands/Commands.h"
#include "battle/common/descriptions/MissionConstants.h"
#include "client/battle/world/BattleInput.h"
#include "client/battle/world/HumanInput.h"
#include "client/ui/battle/BattleHud.h"
#include "client/ui/battle/BattleInputRouter.h"
#include "platform/input/InputQueue.h"
#include "platform/sdl/SdlInput.h"
#include "testing/battle/HumanInputRig.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/ui/HudOnScreen.h"

namespace {

using namespace Shared;
using namespace Shared::Battle;
using namespace TrustedTestNames;
using namespace Testing::PlayerInput;
using Client::Battle::JoystickButtonType;
using Client::Battle::Untrusted::HumanInput;
namespace BV = Client::Battle::View;
namespace Cmd = Shared::Battle::Common::Commands;

constexpr int EVENTS_PER_TICK = 3;

struct InputPath {
  InputPath() {
    TargetSelectorConstructor::RegisterAdditionalTargetSelectors();
    hud = screen.hud;
    router = std::make_unique<BV::BattleInputRouter>(queue);
    // The hero and a foe in reach of its attack.
    world.Constants = &constants;
    world.CastIds = &castIds;
    hero = world.Add(1, PlayerRole(1, 0), UnitClassType::Hero, Vector(0, 0));
    hero->Abilities = &abilities;
    hero->Params = &params;
    hero->MoveSpeed = 4.0f;
    hero->IdlePeriod = TimeSpan(Time(0), Time(50));
    abilities.Add(AbilitySlotType::Active, 0, 10, SelectorRecord(AreaOfEffectType::SingleTarget, 5.0f, 5.0f))->Attack =
        true;
    world.Add(5, PlayerRole(2, 0), UnitClassType::Minion, Vector(2, 0));
    listener.SetUnits(world.AllUnits());
    input.SetTargetListener(&listener);
    input.AttachTo(hero);
  }
  ~InputPath() {
    input.AttachTo(nullptr);
    router.reset();
  }

  // A tap of J and a move of the mouse over free screen, then the tick:
  // false when the tick sent no cast.
  bool Tick(int32_t k) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_j;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300 + (k & 63);
    motion.motion.y = 200;
    SDL_PushEvent(&motion);
    queue.BeginFrame();
    sdl.Poll(queue);
    for (const Platform::Input::InputEvent& event : queue.Events()) router->Handle(event);
    commands.Clear();
    input.ProcessStep(world, commands);
    bool cast = false;
    for (int32_t i = 0; i < commands.Count(); ++i) {
      auto* c = dynamic_cast<Cmd::CommandData*>(commands[i]);
      cast = cast || dynamic_cast<Cmd::TryCastAbilityCommandData*>(c) != nullptr;
      if (c != nullptr) c->Release();
    }
    return cast;
  }

  HudTest::HudOnScreen screen{1280, 720};
  BV::BattleHud* hud = nullptr;
  Platform::Sdl::SdlInput sdl;
  Platform::Input::InputQueue queue{1280, 720};
  std::unique_ptr<BV::BattleInputRouter> router;
  Testing::Aiming::AimWorld world;
  MissionConstants constants;
  IDSourceImpl<ICastAttempt> castIds{0, 1};
  FakeAbilitySet abilities;
  FakeParams params;
  RecordingTargetListener listener;
  Testing::Aiming::AimUnit* hero = nullptr;
  HumanInput input{world, screen.input()};
  CommandQueue<Cmd::ICommandDataCtl*> commands;
};

void SdlEventToCommand(benchmark::State& state) {
  BenchSupport::Floor(state);
  InputPath path;
  if (!BenchSupport::Check(state, path.sdl.Ok() && path.hud != nullptr, "SDL's events or the HUD did not start")) return;
  // Warm: every pool, list and map has its room; each tick casts.
  bool cast = true;
  for (int32_t k = 0; k < 64; ++k) cast = path.Tick(k) && cast;
  if (!BenchSupport::Check(state, cast, "a tapped J sent no attack")) return;
  int32_t k = 0;
  {
    BenchSupport::AllocationCount allocations(state, EVENTS_PER_TICK);
    for (auto _ : state) benchmark::DoNotOptimize(path.Tick(k++));
  }
  // The time shown is a tick's three events; items are events (the aim:
  // 500k a second or more, 2 us an event).
  state.SetItemsProcessed(int64_t(state.iterations()) * EVENTS_PER_TICK);
  state.counters["aim_us_per_event"] = 2.0;
}

BENCHMARK(SdlEventToCommand)->Name("InputPath/sdl_event_to_command")->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "The input path: an SDL event to the tick's command", {});
}
