// The PvE script's scenario kinds: the world pause by holders, dialogs and
// highlights that hold it until the client answers, the one-step client
// actions, the triggers on the client's answers, the end of a battle on a
// tagged death, and what each action does under a script that is no PvE script.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "battle/trusted/scripts/PVEScenario.h"
#include "battle/trusted/tests/PVEScenarioRig.h"
#include "testing/LogCapture.h"
#include "testing/trusted/TrustedTestNames.h"

namespace {

using namespace TrustedTestNames;
using Lines = std::vector<std::string>;
using State = ScenarioTrigger::State;
using AState = ScenarioAction::State;

// A trigger that fires in the tick after the client closed the dialog `fire`.
Folder OnDialog(int32_t id, const std::string& fire, std::vector<Folder> actions) {
  // The trigger compares `DialogID` with the id the client closed, so a test starts the given
  // actions by calling `CloseDialog(fire)`. The actions keep their place in the list: the first is
  // action 0, the second action 1.
  return Folder().Int("ID", id).Int("Type", PVETriggerType::DialogEnded).Str("DialogID", fire).Actions(actions);
}

// A dialog without `Items`; a test that needs lines adds them to the returned folder.
Folder Dialog(const std::string& id) { return Folder().Int("Type", PVEActionType::ShowDialog).Str("ID", id); }

// `hold` decides how the action ends: without it the action is done in one step, with it the
// action stays in progress until the client reports the end of the highlight with this id.
Folder Highlight(const std::string& id, int32_t element, bool hold) {
  return Folder().Int("Type", PVEActionType::HudElementHighlight).Str("ID", id).Int("ElementID", element).Bool("HoldWorld",
                                                                                                               hold);
}

// The steps go straight to the pause controller without a tick, so `World.Calls` holds exactly the
// calls the controller made and the order it made them in.
TEST(PVEWorldPauseController, CountsHoldersPerPartAndResumesWhenNoneIsLeft) {
  // The addresses are the holders' identities; the values are never read. Two separate objects are
  // needed so that the addresses differ.
  const int a = 0;
  const int b = 0;
  // `pause` picks PauseWorld or ResumeWorld, and the two flags name the parts the step touches, so
  // a step can leave the holders of the other part alone.
  struct Step {
    const void* holder;
    bool pause;
    bool strategies;
    bool timer;
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Lines calls;
  };
  // A pause reaches the world when a part gets its first holder, a resume whenever nobody holds
  // the part afterwards, even if nobody held it before. In the fourth case b's first resume is
  // silent because a still holds the time, a's resume gives "resume time", and b's second one
  // gives it again. Null counts as a holder too, once per pause.
  const std::vector<Case> cases = {
      {"two holders: the second resume resumes",
       {{&a, true, true, true}, {&b, true, true, true}, {&a, false, true, true}, {&b, false, true, true}},
       {"pause strategies", "pause time", "resume strategies", "resume time"}},
      {"strategies only, then both resumed: the time is told to resume too",
       {{nullptr, true, true, false}, {nullptr, false, true, true}},
       {"pause strategies", "resume strategies", "resume time"}},
      {"two without holder need two resumes",
       {{nullptr, true, true, true}, {nullptr, true, true, true}, {nullptr, false, true, true},
        {nullptr, false, true, true}},
       {"pause strategies", "pause time", "resume strategies", "resume time"}},
      {"a holder that never paused resumes once none is left",
       {{&a, true, false, true}, {&b, false, false, true}, {&a, false, false, true}, {&b, false, false, true}},
       {"pause time", "resume time", "resume time"}},
      {"one holder twice stays until its second resume",
       {{&a, true, true, false}, {&a, true, true, false}, {&a, false, true, false}, {&a, false, true, false}},
       {"pause strategies", "resume strategies"}},
  };
  for (const Case& c : cases) {
    PveScenario s;
    for (const Step& step : c.steps) {
      if (step.pause) {
        s.Pause.PauseWorld(step.holder, step.strategies, step.timer);
      } else {
        s.Pause.ResumeWorld(step.holder, step.strategies, step.timer);
      }
    }
    EXPECT_EQ(s.World.Calls, c.calls) << c.name;
    // Surplus resumes must leave the counts at zero and not below it, or a later pause would not
    // count as the first.
    EXPECT_EQ(s.Pause.StrategyHolderCount(), 0) << c.name;
    EXPECT_EQ(s.Pause.TimerHolderCount(), 0) << c.name;
  }
}

TEST(PVEActionShowDialog, ShowsItsLinesAndHoldsTheWorldUntilItsDialogEnds) {
  PveScenario s;
  Testing::LogCapture log;
  Folder line0 = Folder().Bool("ControlledUnit", true).Str("Character", "Ann").Str("Text", "hi").Str("Image", "a.png")
                     .Int("Align", 1);
  Folder dialog = Dialog("d1");
  // Item "1" is a plain string where a folder is expected, to show what one malformed line does to
  // the lines around it.
  dialog.Sub("Items", Folder().Sub("0", line0).Str("1", "no folder").Sub("2", Folder().Str("Text", "bye")));
  s.Add(OnDialog(1, "go", {dialog}));
  // The error is logged while the trigger is being built, before any tick, and names the dialog's
  // id.
  EXPECT_EQ(log.Formatted(), (Lines{"ERROR Wrong PVEActionShowDialog xml format d1"}));
  s.CloseDialog("go");
  // The first tick raises the queued event and meets the trigger's condition; by the end of the
  // second the action has run.
  s.Ticks(2);
  ASSERT_EQ(s.Sent<ShowDialog>().size(), 1u);
  const ShowDialog& shown = *s.Sent<ShowDialog>()[0];
  // The event's own flag stays false although the world is held: the hold goes through the
  // scenario manager and shows in the pause calls checked below.
  EXPECT_FALSE(shown.StopTheWorld);
  EXPECT_EQ(shown.Dialog.ID, "d1");
  // The malformed item keeps its place as a default one, so the third line is still at index 2.
  // Align 1 reads as Right, and a missing value falls back to false, an empty string or Left.
  EXPECT_EQ(shown.Dialog.Items, (std::vector<PVEDialogItem>{{true, "Ann", "hi", "a.png", PVEImageAlign::Right},
                                                             {},
                                                             {false, "", "bye", "", PVEImageAlign::Left}}));
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time"}));
  s.CloseDialog("other");
  s.Ticks(3);
  EXPECT_EQ(s.World.Calls.size(), 2u) << "another dialog's end changes nothing";
  s.CloseDialog("d1");
  // One tick is enough, because pending events are raised before the triggers tick in the same
  // script step. The action ends, the world resumes and the trigger completes within it.
  s.Ticks(1);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time", "resume strategies", "resume time"}));
  EXPECT_EQ(s.Calls, (Lines{"complete 1"}));
  EXPECT_EQ(s.Sent<ShowDialog>().size(), 1u) << "shown once";
}

TEST(PVEActionShowDialog, TwoDialogsResumeOnlyAfterBothEndedAndOneCompletedFromOutsideLetsGo) {
  PveScenario s;
  s.Add(OnDialog(1, "go", {Dialog("a"), Dialog("b")}));
  s.CloseDialog("go");
  s.Ticks(2);
  // Each dialog action is a holder of its own, so the count is 2 while the world was told to pause
  // just once.
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 2);
  s.CloseDialog("a");
  s.Ticks(1);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time"})) << "b still holds";
  // The call goes to action 1, dialog b, between ticks, and its hold is gone as soon as the call
  // returns.
  s.CompleteTriggerAction(Shared::ID<ScenarioTrigger>(1), 1);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time", "resume strategies", "resume time"}))
      << "a dialog completed from outside lets its holder go";
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 0);
  EXPECT_EQ(s.Pause.TimerHolderCount(), 0);
}

TEST(PVEActionHudElementHighlight, HoldsTheWorldOnlyWithHoldWorld) {
  struct Case {
    bool hold;
    Lines calls;
    int32_t ticksToComplete;
  };
  for (const Case& c : {Case{false, {}, 2}, Case{true, {"pause strategies", "pause time", "resume strategies",
                                                        "resume time"}, 3}}) {
    PveScenario s;
    ScenarioTrigger* trigger = s.Add(OnDialog(1, "go", {Highlight("h", 4, c.hold)}));
    s.CloseDialog("go");
    s.Ticks(2);
    // Both variants queue their event within the same two ticks; they differ in what happens after
    // it.
    ASSERT_EQ(s.Sent<HighlightHudElement>().size(), 1u) << c.hold;
    EXPECT_EQ(s.Sent<HighlightHudElement>()[0]->ActionId, "h");
    EXPECT_EQ(s.Sent<HighlightHudElement>()[0]->Element, 4);
    if (c.hold) {
      EXPECT_EQ(trigger->Action(0)->CurrentState(), AState::InProgress);
      s.StopHighlight("x");
      s.Ticks(1);
      EXPECT_EQ(trigger->Action(0)->CurrentState(), AState::InProgress) << "another highlight's end";
      s.StopHighlight("h");
      s.Ticks(1);
    }
    EXPECT_EQ(trigger->Action(0)->CurrentState(), AState::Complete) << c.hold;
    EXPECT_EQ(s.World.Calls, c.calls) << c.hold;
    EXPECT_EQ(s.Sent<HighlightHudElement>().size(), 1u);
  }
}

// A held highlight (or a dialog beside it) completed from outside lets its
// holder go: the world resumes only when the last one is released.
TEST(PVEActionHudElementHighlight, AHeldHighlightCompletedFromOutsideLetsGo) {
  PveScenario s;
  ScenarioTrigger* trigger = s.Add(OnDialog(1, "go", {Highlight("h", 4, true), Dialog("d")}));
  s.CloseDialog("go");
  s.Ticks(2);
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 2);
  // Action 0 is the highlight. Completing it takes the holder count from 2 to 1, so the world
  // hears nothing yet.
  s.CompleteTriggerAction(Shared::ID<ScenarioTrigger>(1), 0);
  EXPECT_EQ(trigger->Action(0)->CurrentState(), AState::Complete);
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 1) << "the dialog still holds";
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time"}));
  s.CompleteTriggerAction(Shared::ID<ScenarioTrigger>(1), 1);
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 0);
  EXPECT_EQ(s.Pause.TimerHolderCount(), 0);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time", "resume strategies", "resume time"}));
  // The highlight's own end later changes nothing.
  s.StopHighlight("h");
  // A stray resume would show up here, since the controller tells the world to resume even when
  // nobody holds it. Four calls mean the completed action no longer reacts to its highlight's end.
  s.Ticks(1);
  EXPECT_EQ(s.World.Calls.size(), 4u);
}

TEST(PVEActions, TheOneStepActionsQueueTheirEventsOrCallTheScript) {
  PveScenario s;
  // None of the six actions waits for the client, so all of them run within the two ticks below.
  // The first freeze leaves `Timer` out, which reads as false: it pauses the strategies, and the
  // second freeze adds the time.
  s.Add(OnDialog(1, "go",
                 {Folder().Int("Type", PVEActionType::HudTooltipShow).Str("ID", "t").Str("Text", "Jump!"),
                  Folder().Int("Type", PVEActionType::HudTooltipHide).Str("ID", "t"),
                  Folder().Int("Type", PVEActionType::HudElementHighlightOff).Str("ID", "h").Int("ElementID", 6),
                  Folder().Int("Type", PVEActionType::ChooseHero).Int("HeroID", 12),
                  Folder().Int("Type", PVEActionType::FreezeWorld).Bool("Strategies", true),
                  Folder().Int("Type", PVEActionType::FreezeWorld).Bool("Strategies", true).Bool("Timer", true)}));
  s.CloseDialog("go");
  s.Ticks(2);
  ASSERT_EQ(s.Sent<TooltipShow>().size(), 1u);
  EXPECT_EQ(s.Sent<TooltipShow>()[0]->ActionId, "t");
  EXPECT_EQ(s.Sent<TooltipShow>()[0]->Text, "Jump!");
  ASSERT_EQ(s.Sent<TooltipHide>().size(), 1u);
  EXPECT_EQ(s.Sent<TooltipHide>()[0]->ActionId, "t");
  ASSERT_EQ(s.Sent<HighlightOffHudElement>().size(), 1u);
  EXPECT_EQ(s.Sent<HighlightOffHudElement>()[0]->ActionId, "h");
  EXPECT_EQ(s.Sent<HighlightOffHudElement>()[0]->Element, 6);
  EXPECT_EQ(s.Queued.size(), 3u) << "events in action order";
  EXPECT_NE(dynamic_cast<TooltipShow*>(s.Queued[0].get()), nullptr);
  // The hero choice comes before the completion line because the trigger completes after its
  // actions have run.
  EXPECT_EQ(s.Calls, (Lines{"choose 12", "complete 1"}));
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time"}));
  EXPECT_EQ(s.Pause.StrategyHolderCount(), 2) << "two freezes without holder";

  // This resume takes the strategies from two holders to one, which is silent, and the time from
  // one to none, which gives "resume time".
  s.Add(OnDialog(2, "resume", {Folder().Int("Type", PVEActionType::ResumeWorld).Bool("Strategies", true).Bool("Timer", true)}));
  s.CloseDialog("resume");
  s.Ticks(2);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time", "resume time"})) << "one resume of two";
  // The completed trigger was deactivated by the handler that `Add` attached, so it must be
  // restarted before it can fire again. The second resume then takes the strategies from one
  // holder to none.
  s.Triggers.back()->Restart(s);
  s.Ticks(1);
  s.CloseDialog("resume");
  s.Ticks(2);
  EXPECT_EQ(s.World.Calls, (Lines{"pause strategies", "pause time", "resume time", "resume strategies", "resume time"}))
      << "the time, held by nobody, is told again";
}

// `PlainManager` implements IScenarioManager alone, so actions activated with it find no PvE
// interface to send events or freeze the world through.
TEST(PVEActions, UnderAScriptThatIsNoPveScriptTheyAreRejectedAndDialogsFakeTheirEnd) {
  PveScenario s;
  PlainManager plain;
  Testing::LogCapture log;
  s.Add(OnDialog(1, "go", {Dialog("d"), Highlight("h", 1, true),
                           Folder().Int("Type", PVEActionType::HudTooltipShow).Str("Name", "tip").Str("ID", "t")}),
        &plain);
  // Nobody closes dialog "d" or ends highlight "h" in this test. These two triggers, run by the
  // scenario itself, can therefore fire just through the fake events of the rejected actions.
  ScenarioTrigger* afterDialog = s.Add(OnDialog(2, "d", {Folder().Int("Type", 0)}));
  ScenarioTrigger* afterHighlight = s.Add(Folder().Int("ID", 3).Int("Type", PVETriggerType::ElementHighlightEnded)
                                              .Str("HighlightID", "h").Actions({Folder().Int("Type", 0)}));
  s.CloseDialog("go");
  s.Ticks(2);
  size_t rejected = 0;
  // `rfind` with position 0 is a prefix test, and its bool adds 0 or 1 to the count.
  for (const std::string& text : log.Texts()) rejected += text.rfind("Can't find PVE manager, action rejected", 0) == 0;
  EXPECT_EQ(rejected, 3u);
  Lines fakes;
  for (const std::string& line : log.Formatted()) {
    if (line.find("Generate fake event") != std::string::npos) fakes.push_back(line);
  }
  // Three actions are rejected but two fakes appear: the tooltip gets none.
  EXPECT_EQ(fakes, (Lines{"ERROR Generate fake event - [7, d]", "ERROR Generate fake event - [8, h]"}));
  EXPECT_TRUE(s.Queued.empty());
  EXPECT_TRUE(s.World.Calls.empty());
  EXPECT_TRUE(afterDialog->IsConditionCompleted()) << "a trigger waiting for the dialog's end still fires";
  EXPECT_TRUE(afterHighlight->IsConditionCompleted()) << "and one waiting for the highlight's end";
}

TEST(PVETriggers, FireOnTheClientsAnswersOfThisTickOnly) {
  struct Case {
    const char* name;
    Folder trigger;
    std::function<void(EventManager&)> raise;
    bool fires;
  };
  auto window = [](int32_t id, bool open, int32_t param) {
    // The values are captured by copy because the returned function runs later, in the script
    // step, when the parameters of `window` are gone.
    return [=](EventManager& bus) { bus.Rise(Events::PveWindowStateEvent::Construct(id, open, param)); };
  };
  // Id, open state and param must all match; each failing window case below changes exactly one of
  // them.
  auto windowTrigger = Folder().Int("ID", 1).Int("Type", PVETriggerType::WindowState).Int("WindowID", 3).Bool("IsOpen", true)
                           .Int("Param", 7).Actions({Folder().Int("Type", 0)});
  auto dialogTrigger = OnDialog(1, "d", {Folder().Int("Type", 0)});
  auto highlightTrigger = Folder().Int("ID", 1).Int("Type", PVETriggerType::ElementHighlightEnded).Str("HighlightID", "h")
                              .Actions({Folder().Int("Type", 0)});
  const std::vector<Case> cases = {
      {"window match", windowTrigger, window(3, true, 7), true},
      {"window closed", windowTrigger, window(3, false, 7), false},
      {"window other param", windowTrigger, window(3, true, 8), false},
      {"other window", windowTrigger, window(4, true, 7), false},
      {"dialog", dialogTrigger, [](EventManager& b) { b.Rise(Events::PveDialogEndedEvent::Construct("d")); }, true},
      {"dialog id is case-sensitive", dialogTrigger,
       [](EventManager& b) { b.Rise(Events::PveDialogEndedEvent::Construct("D")); }, false},
      {"a highlight's end is no dialog's", dialogTrigger,
       [](EventManager& b) { b.Rise(Events::PveHighlightEndedEvent::Construct("d")); }, false},
      {"highlight", highlightTrigger, [](EventManager& b) { b.Rise(Events::PveHighlightEndedEvent::Construct("h")); },
       true},
      {"a help window is no highlight", highlightTrigger,
       [](EventManager& b) { b.Rise(Events::PveBattleHelpWindowHiddenEvent::Construct("h")); }, false},
  };
  for (const Case& c : cases) {
    PveScenario s;
    ScenarioTrigger* trigger = s.Add(c.trigger);
    s.Raise(c.raise);
    // A single tick both raises the event and checks the condition.
    s.Ticks(1);
    EXPECT_EQ(trigger->IsConditionCompleted(), c.fires) << c.name;
    s.Ticks(2);
    // The comparison works both ways: a trigger that fired must be inactive by now, and one that
    // did not fire must still be active.
    EXPECT_EQ(trigger->CurrentState() == State::Inactive, c.fires) << c.name << ": a run-once trigger ends";
  }
}

TEST(PVPTriggerEndBattle, TheTaggedDeathEndsTheBattleLaterAndASecondMovesTheEnd) {
  PveScenario s;
  // The two player teams, behind the environment (0) and God (1): team ids
  // Blue1 and Red2.
  const PlayerRole blue(2, 0);
  const PlayerRole red(3, 0);
  s.rig.Spawn(EntityId(10), blue, UnitClassType::Hero, {0, 0})->SetTag("king");
  s.rig.Spawn(EntityId(20), red, UnitClassType::Hero, {0, 0})->SetTag("king");
  // The minion's tag differs from the trigger's, so its own death must not count. It also serves
  // as the killer in each kill below.
  s.rig.Spawn(EntityId(30), red, UnitClassType::Minion, {0, 0})->SetTag("pawn");
  ScenarioTrigger* trigger = s.Add(Folder().Int("ID", 9).Int("Type", PVETriggerType::PVPBattleEnd).Str("TargetUnitTag", "king"));
  auto kill = [&](int32_t victim, bool fake) {
    // The inner lambda copies `victim` and `fake`, since it is stored until the next script step
    // and outlives this call.
    s.Raise([=](EventManager& bus) {
      bus.Rise(fake ? Events::KillingEvent::ConstructFake(EntityId(victim), EntityId(30), nullptr)
                    : Events::KillingEvent::Construct(EntityId(victim), EntityId(30),
                                                      Shared::Battle::Common::AbilitySlotType::Active,
                                                      Shared::Battle::Common::AbilitySlotId(0), 1, nullptr, true, nullptr));
    });
  };
  s.Ticks(2);
  kill(30, false);
  kill(10, true);
  s.Ticks(1);
  // A zero end time means no end is scheduled yet.
  EXPECT_EQ(static_cast<PVPTriggerEndBattle*>(trigger)->BattleEndTime(), Shared::Time::Zero())
      << "an untagged death and a fake one";
  kill(20, false);
  s.Ticks(1);
  auto* pvp = static_cast<PVPTriggerEndBattle*>(trigger);
  // The end is counted from the tick that handled the death, so TickEnd is read after that tick
  // and before any other. Red lost its king, so Blue1 is the winner.
  const Shared::Time firstEnd = s.rig.World->TickEnd() + Shared::DeltaTime(4750);
  EXPECT_EQ(pvp->BattleEndTime(), firstEnd);
  EXPECT_EQ(pvp->WinnerTeam(), Shared::Battle::Common::Team::Blue1);
  // The spawners are switched off at the first tagged death, well before the battle itself ends.
  for (TestSpawnPoint* spawner : s.rig.Script->Spawners) EXPECT_FALSE(spawner->Enable());
  s.Ticks(10);
  // This time blue's king dies for real, while the first end is still pending. Both the winner and
  // the end time are replaced.
  kill(10, false);
  s.Ticks(1);
  EXPECT_EQ(pvp->WinnerTeam(), Shared::Battle::Common::Team::Red2) << "a second tagged death moves the winner";
  const Shared::Time secondEnd = s.rig.World->TickEnd() + Shared::DeltaTime(4750);
  EXPECT_EQ(pvp->BattleEndTime(), secondEnd);
  // The loop runs past `firstEnd` as well, so it also proves that the old end no longer counts.
  // The battle must be over after the first tick whose end reaches `secondEnd`.
  while (s.rig.World->TickEnd() < secondEnd) {
    EXPECT_FALSE(s.rig.World->IsFinished()) << "at " << s.rig.World->TickEnd().MilliSeconds();
    s.Ticks(1);
  }
  EXPECT_TRUE(s.rig.World->IsFinished());
  // The finish is requested once and passes through the recording controller, which the trigger
  // was given as its world.
  EXPECT_EQ(s.World.Calls, (Lines{"finish"}));
  const auto& results = s.rig.Shared->StatSummary().TeamResults();
  ASSERT_TRUE(results.has_value());
  // The results list the winning team alone, which is why blue's role below reads Unknown and not
  // a loss.
  ASSERT_EQ(results->size(), 1u);
  EXPECT_EQ((*results)[0].TeamID, Shared::Battle::Common::Team::Red2);
  EXPECT_EQ((*results)[0].Result, Shared::Battle::Common::PlayerResultType::Win);
  EXPECT_EQ(s.rig.Shared->StatSummary().GetResultForRole(red), Shared::Battle::Common::PlayerResultType::Win)
      << "the roles of the winning team";
  EXPECT_EQ(s.rig.Shared->StatSummary().GetResultForRole(blue), Shared::Battle::Common::PlayerResultType::Unknown);
  EXPECT_EQ(s.rig.Shared->StatSummary().FinishState(), Shared::Battle::Common::BattleFinishState::Normal);
}

}  // namespace
