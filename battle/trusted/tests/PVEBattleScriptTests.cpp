// The PvE battle script on a real world: its construction, the client's
// commands taken at the tick's start and raised on the bus before the
// scenario ticks, the events handed over at the tick's end, the world pause
// of dialogs, the quests of the map, the trigger report, and a world on a
// thread of its own talking to its client over the memory transport.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "battle/trusted/events/EventManager.h"
#include "battle/trusted/scripts/BasicBattleScript.h"
#include "battle/trusted/scripts/PVEBattleScript.h"
#include "battle/trusted/scripts/PVEExtTransport.h"
#include "battle/trusted/world/ConstructBattleScriptHelper.h"
#include "testing/LogCapture.h"
#include "testing/trusted/ScenarioFolder.h"
#include "testing/trusted/TrustedTestNames.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace TrustedTestNames;
using Lines = std::vector<std::string>;
using Commands = PVEBattleScriptCommands;

// The script's end of a void transport that notes each call with its time.
class NotingTransport final : public IPVEExtTransportTrusted {
 public:
  void SendEvents(PVEEventList& scriptEvents, Shared::Time time) override {
    // The size is noted before the list is passed on, because the inner transport gets it by
    // reference and may empty it.
    Sends.push_back({time.MilliSeconds(), int32_t(scriptEvents.size())});
    Void.SendEvents(scriptEvents, time);
  }
  PVECommandEnumerable* ExtractCommands(Shared::Time time) override {
    // Notes the call even when there are no commands, so the test can check that the script asks
    // on every tick.
    Extracts.push_back(time.MilliSeconds());
    return Void.ExtractCommands(time);
  }

  // The client's side: commands for the next tick, events so far.
  template <class C, class... A>
  void Send(A&&... args) {
    // Each call sends a list of its own with a single command. Several calls before a tick
    // therefore also test that the lists are taken in the order they were sent.
    PVECommandList list;
    list.push_back(std::make_unique<C>(std::forward<A>(args)...));
    Void.SendCommands(list, Shared::Time::Zero());
  }
  // Hands out copies that outlive the transport's enumerable. Events already taken do not come
  // back: a second call returns only what was sent since.
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> Take() {
    std::vector<std::unique_ptr<PVEBattleScriptEvent>> events;
    for (const PVEBattleScriptEvent* evt : *Void.ExtractEvents(Shared::Time::Zero())) {
      events.push_back(Clone(evt));
    }
    return events;
  }

  // Time and event count of one hand-over. The defaulted comparison lets a test check both at
  // once.
  struct Send_ {
    int64_t timeMs;
    int32_t count;
    bool operator==(const Send_&) const = default;
  };
  std::vector<Send_> Sends;
  std::vector<int64_t> Extracts;
  // The real channel behind the notes. The test's client side talks to it directly, so only the
  // script's calls are recorded.
  PVEExtTransportVoid Void;

 private:
  // What the tests read of an event, copied out of the enumerable that owns it.
  static std::unique_ptr<PVEBattleScriptEvent> Clone(const PVEBattleScriptEvent* evt) {
    if (const auto* q = dynamic_cast<const QuestInfo*>(evt)) return std::make_unique<QuestInfo>(*q);
    if (const auto* d = dynamic_cast<const ShowDialog*>(evt)) return std::make_unique<ShowDialog>(*d);
    if (const auto* r = dynamic_cast<const PVEDebugTriggersInfo*>(evt)) {
      // Built member by member, with each trigger's fields copied into a new entry.
      auto copy = std::make_unique<PVEDebugTriggersInfo>();
      for (const auto& t : r->Triggers) {
        PVEDebugTriggersInfo::TriggerInfo info;
        info.Name = t.Name;
        info.ID = t.ID;
        info.TypeID = t.TypeID;
        info.State = t.State;
        copy->AddTriggerInfo(std::move(info));
      }
      // Stays null when the source has no changes, because a test tells a report without changes
      // from one with them by this pointer.
      if (r->Changes) copy->Changes = std::make_unique<std::vector<PVEDebugTriggersInfo::Change>>(*r->Changes);
      return copy;
    }
    // An event of any other type is kept as a bare base event: it still counts in the list, but
    // its type is lost. A test that looks for a further type needs a branch above.
    return std::make_unique<PVEBattleScriptEvent>();
  }
};

// A PvE script that notes, after its own step, the PvE events on the bus
// by type number: what the scenario of the same tick sees.
class ProbeScript final : public PVEBattleScript {
 public:
  using PVEBattleScript::PVEBattleScript;
  void Tick() override {
    // The base step comes first, since it is what raises the client's commands on the bus. Reading
    // before it would miss the commands of this tick.
    PVEBattleScript::Tick();
    EventManager& bus = mServerWorld->EventManager();
    // The bus is read one type after another, so Seen is grouped by type and keeps the sending
    // order only within a type. A window state sent before two dialogs is still listed after them.
    for (auto* e : bus.Events<Events::PveDialogEndedEvent>()) Seen.push_back("7 " + e->mDialogId());
    for (auto* e : bus.Events<Events::PveHighlightEndedEvent>()) Seen.push_back("8 " + e->mHighlightId());
    for (auto* e : bus.Events<Events::PveBattleHelpWindowHiddenEvent>()) Seen.push_back("9 " + e->mWindowId());
    for (auto* e : bus.Events<Events::PveWindowStateEvent>()) {
      Seen.push_back("14 " + std::to_string(e->mWindowID) + (e->mIsOpen ? " open " : " closed ") +
                     std::to_string(e->mParam));
    }
  }
  // Grows from tick to tick until the test clears it.
  Lines Seen;
};

// The tests give 100 to timers that must not fire within their few ticks, and 0.1 or 0.2 to those
// that should.
Folder Timer(int32_t id, float at, std::vector<Folder> actions) {
  return Folder().Int("ID", id).Int("Type", PVETriggerType::Timer).Float("ACTIVATION_TIME", at).Actions(actions);
}
// Waits for the end of the dialog with this name, whether or not any action ever shows it.
Folder OnDialog(int32_t id, const std::string& dialog, std::vector<Folder> actions) {
  return Folder().Int("ID", id).Int("Type", PVETriggerType::DialogEnded).Str("DialogID", dialog).Actions(actions);
}
// The text ends up in the captured log, where a test finds it to tell that the trigger fired.
Folder Log(const std::string& text) {
  return Folder().Int("Type", PVEActionType::LogMessage).Str("MessageText", text);
}
Folder Dialog(const std::string& id) { return Folder().Int("Type", PVEActionType::ShowDialog).Str("ID", id); }
// A quest of one done condition counting the trigger at `index`, its main condition.
Folder Quest(int32_t id, int32_t stars, int32_t index, int32_t count) {
  // MainCondID has to match the Id of the one done condition, here 1 for both. The trigger is
  // given by its place in the list and not by its ID, so Quest(10, 3, 0, 1) counts the first
  // trigger whatever its ID is.
  return Folder()
      .Str("Name", "q" + std::to_string(id))
      .Int("ID", id)
      .Int("Stars", stars)
      .Str("ProgressMessage", "go")
      .Int("MainCondID", 1)
      .List("Done", {Folder().Int("Id", 1).Int("Count", count).Int("TriggerId", index)});
}

// A world whose script is a PvE script over the noting transport; the map
// carries the given trigger and quest folders.
struct PveBattle {
  explicit PveBattle(std::vector<Folder> triggers = {}, std::vector<Folder> quests = {}, bool basic = false)
      : Rig(Options(std::move(triggers), std::move(quests), basic, *this)) {}

  // Called while Rig is still being constructed, so it may touch only the members declared before
  // Rig.
  RigOptions Options(std::vector<Folder> triggers, std::vector<Folder> quests, bool basic, PveBattle& self) {
    RigOptions options;
    options.spawners = {};
    // The folders are captured by value, because the callback runs after this function's
    // parameters are gone.
    options.map = [triggers, quests](Shared::Battle::Common::MapData& map) {
      if (!triggers.empty()) {
        Folder all;
        // Folders are keyed "0", "1" and so on in the order given. The quests refer to triggers by
        // that order.
        for (size_t i = 0; i < triggers.size(); ++i) all.Sub(std::to_string(i), triggers[i]);
        map.mTriggersData = all.Ptr();
      }
      if (!quests.empty()) {
        Folder all;
        for (size_t i = 0; i < quests.size(); ++i) all.Sub(std::to_string(i), quests[i]);
        map.mQuestsData = all.Ptr();
      }
    };
    options.script = [&self, basic](const Shared::Battle::Common::BattleTopology& topology) {
      std::unique_ptr<BattleScript> script;
      if (basic) {
        script = ConstructBattleScriptHeper::ConstructBasicBattleScript(topology);
        // Script stays null for a basic battle, so tests of that kind may use only Basic.
        self.Basic = static_cast<BasicBattleScript*>(script.get());
      } else {
        auto probe = std::make_unique<ProbeScript>(topology, self.Transport);
        // Both pointers only observe. The unique_ptr that is returned owns the script.
        self.Script = probe.get();
        self.Basic = probe.get();
        script = std::move(probe);
      }
      return script;
    };
    return options;
  }
  void Ticks(int n) {
    for (int i = 0; i < n; ++i) Rig.Tick();
  }
  template <class E>
  std::vector<const E*> Of(const std::vector<std::unique_ptr<PVEBattleScriptEvent>>& events) {
    // The pointers lead into the given events and are valid only as long as that vector keeps
    // them. Taking new events into it means collecting again.
    std::vector<const E*> found;
    for (const auto& evt : events) {
      if (const auto* e = dynamic_cast<const E*>(evt.get())) found.push_back(e);
    }
    return found;
  }

  // The order of these members matters. Building Rig runs the script callback, which binds
  // Transport and writes Script and Basic. Were Rig declared earlier, the initialisers of the two
  // pointers would set them back to null afterwards. It also means the world is destroyed before
  // the transport it uses.
  NotingTransport Transport;
  ProbeScript* Script = nullptr;
  BasicBattleScript* Basic = nullptr;
  TrustedWorldRig Rig;
};

TEST(ConstructBattleScriptHeper, MakesEachScriptForTheTopologyWithoutInitialisingIt) {
  // Used only for its topology. The scripts made here are never given to its world.
  TrustedWorldRig rig;
  PVEExtTransportVoid channel;
  std::unique_ptr<BattleScript> basic = ConstructBattleScriptHeper::ConstructBasicBattleScript(rig.Topology);
  std::unique_ptr<BattleScript> coop = ConstructBattleScriptHeper::ConstructCoopBattleScript(rig.Topology);
  std::unique_ptr<BattleScript> pve = ConstructBattleScriptHeper::ConstructPVEBattleScript(rig.Topology, channel);
  EXPECT_NE(dynamic_cast<BasicBattleScript*>(basic.get()), nullptr);
  // Makes sure the basic script is not the cooperative one, which the check for the basic type
  // alone would not show.
  EXPECT_EQ(dynamic_cast<CoopBattleScript*>(basic.get()), nullptr);
  EXPECT_NE(dynamic_cast<CoopBattleScript*>(coop.get()), nullptr);
  auto* script = dynamic_cast<PVEBattleScript*>(pve.get());
  ASSERT_NE(script, nullptr);
  // Compares addresses: each script has to refer to the topology it was given and not to a copy,
  // so the topology must outlive the script.
  for (BattleScript* s : {basic.get(), coop.get(), pve.get()}) EXPECT_EQ(&s->Topology(), &rig.Topology);
  EXPECT_EQ(script->WorldFreezer(), nullptr) << "the pause comes with Init";
  EXPECT_FALSE(script->Quests().has_value());
  // Nothing to pause yet, and the steps do nothing before Init.
  script->FreezeWorld(nullptr, true, true);
  // Called directly on a script without a world. The empty channel below shows that neither step
  // sent anything.
  script->Tick();
  script->PostTick();
  PVEEventEnumerable* events = channel.ExtractEvents(Shared::Time::Zero());
  EXPECT_EQ(events->Count(), 0);
  events->Release();
}

TEST(PVEBattleScript, TakesCommandsAtTheTickStartAndHandsEventsOverAtItsEndEveryTick) {
  PveBattle b;
  b.Ticks(3);
  ASSERT_EQ(b.Transport.Extracts.size(), 3u);
  ASSERT_EQ(b.Transport.Sends.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The third tick, i = 2, takes its commands at two tick lengths and hands its events over at
    // three, which is where the next tick would begin. The count of 0 shows that an empty list is
    // handed over as well.
    const int64_t start = int64_t(i) * TrustedWorldRig::TICK_MS;
    EXPECT_EQ(b.Transport.Extracts[i], start) << i;
    EXPECT_EQ(b.Transport.Sends[i], (NotingTransport::Send_{start + TrustedWorldRig::TICK_MS, 0})) << i;
  }
  ASSERT_TRUE(b.Script->Quests().has_value()) << "a PvE script's quest list exists without quests";
  EXPECT_TRUE(b.Script->Quests()->empty());
}

TEST(PVEBattleScript, RaisesEachClientCommandOnTheBusForTheSameTick) {
  struct Case {
    const char* name;
    std::function<void(NotingTransport&)> send;
    Lines seen;
  };
  // The number in front of each expected line is the one the probe script writes for the event's
  // type.
  const std::vector<Case> cases = {
      {"close dialog", [](NotingTransport& t) { t.Send<Commands::CloseDialog>("d1"); }, {"7 d1"}},
      {"stop highlight", [](NotingTransport& t) { t.Send<Commands::StopHighlight>("h"); }, {"8 h"}},
      {"help window", [](NotingTransport& t) { t.Send<Commands::CloseBattleHelpWindow>("w"); }, {"9 w"}},
      {"window state", [](NotingTransport& t) { t.Send<Commands::WindowState>(4, true, 2); }, {"14 4 open 2"}},
      {"in the order sent",
       [](NotingTransport& t) {
         t.Send<Commands::WindowState>(1, false, 0);
         t.Send<Commands::CloseDialog>("a");
         t.Send<Commands::CloseDialog>("b");
       },
       {"7 a", "7 b", "14 1 closed 0"}},
      {"a debug switch raises nothing", [](NotingTransport& t) { t.Send<Commands::SetSendDebugData>(false); }, {}},
  };
  for (const Case& c : cases) {
    // Each case gets a battle of its own, so no command or event is left over from the one before.
    PveBattle b;
    // One tick passes before the command is sent, so it arrives between two ticks, as it would
    // from a running client.
    b.Ticks(1);
    c.send(b.Transport);
    b.Ticks(1);
    EXPECT_EQ(b.Script->Seen, c.seen) << c.name;
    // Cleared before one more tick, so a line that shows up now could only come from an event
    // still on the bus.
    b.Script->Seen.clear();
    b.Ticks(1);
    EXPECT_TRUE(b.Script->Seen.empty()) << c.name << ": one tick only";
  }
  PveBattle b;
  // The result is false for null and for a real command alike, so it does not tell whether the
  // command had an effect.
  EXPECT_FALSE(b.Script->ProcessPVECommand(nullptr));
  Commands::CloseDialog close("x");
  EXPECT_FALSE(b.Script->ProcessPVECommand(&close)) << "no command is consumed";
}

TEST(PVEBattleScript, ADialogPausesStrategiesAndGameTimeUntilTheClientClosesIt) {
  Testing::LogCapture log;
  // The third trigger waits for a dialog that is never shown. It separates the two effects of a
  // closing command: raising the event and ending the pause.
  PveBattle b({Timer(1, 0.1f, {Dialog("intro")}), OnDialog(2, "intro", {Log("after")}),
               OnDialog(3, "nobody", {Log("heard")})});
  b.Ticks(4);
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> events = b.Transport.Take();
  ASSERT_EQ(b.Of<ShowDialog>(events).size(), 1u);
  EXPECT_EQ(b.Of<ShowDialog>(events)[0]->Dialog.ID, "intro");
  // Strategies and game time are two separate pauses, and the dialog sets both.
  EXPECT_TRUE(b.Rig.Shared->mPauseAllStrategies);
  EXPECT_TRUE(b.Rig.Shared->mGameTimePaused);
  const Shared::Time frozen = b.Rig.World->GameTime();
  // The world itself goes on ticking, or the closing command could never be taken. Only the game
  // time stands still.
  b.Ticks(20);
  EXPECT_EQ(b.Rig.World->GameTime(), frozen) << "game time stands still while the dialog is open";
  // The event for this name still goes out and fires the third trigger, but the pause belongs to
  // "intro" and stays.
  b.Transport.Send<Commands::CloseDialog>("nobody");
  b.Ticks(1);
  EXPECT_TRUE(b.Rig.Shared->mGameTimePaused) << "another dialog's end holds nothing";
  b.Transport.Send<Commands::CloseDialog>("intro");
  b.Ticks(1);
  EXPECT_FALSE(b.Rig.Shared->mPauseAllStrategies);
  EXPECT_FALSE(b.Rig.Shared->mGameTimePaused);
  // No one may be left holding the pause, or a later dialog could not end it properly.
  EXPECT_EQ(b.Script->WorldFreezer()->StrategyHolderCount(), 0);
  // The pause was lifted in the course of the tick before, so one full tick more is needed to see
  // game time advance.
  b.Ticks(1);
  EXPECT_GT(b.Rig.World->GameTime(), frozen);
  // Each pause is switched on once and off once. A further line would mean that the close for
  // "nobody" or the long wait had switched it again.
  Lines wanted = {"INFO PauseStrategies(True)", "INFO PauseGameTime(True)", "INFO PauseStrategies(False)",
                  "INFO PauseGameTime(False)"};
  Lines pauses;
  size_t heard = 0;
  for (const std::string& line : log.Formatted()) {
    if (line.find("Pause") != std::string::npos) pauses.push_back(line);
  }
  for (const std::string& text : log.Texts()) {
    // Two counts share one number: "heard" adds 1 and "after" adds 10. Only one of each gives 11,
    // while a repeated "heard" would give 12 and a missing "after" 1.
    heard += text.find("heard") != std::string::npos;
    heard += text.find("after") != std::string::npos ? 10 : 0;
  }
  EXPECT_EQ(pauses, wanted);
  EXPECT_EQ(heard, 11u) << "both dialog-ended triggers fired once, the one for an unseen dialog too";
}

TEST(PVEBattleScript, MakesTheMapsQuestsWhichReportFromTheFirstTick) {
  // The first two quests count the triggers at places 0 and 1, one firing each. The third has
  // neither conditions nor a main condition.
  PveBattle b({Timer(1, 0.1f, {Log("a")}), Timer(2, 0.2f, {Log("b")})},
              {Quest(10, 3, 0, 1), Quest(11, 1, 1, 1), Folder().Int("ID", 12).Int("Stars", 5)});
  ASSERT_TRUE(b.Script->Quests().has_value());
  ASSERT_EQ(b.Script->Quests()->size(), 3u);
  // Checked before any tick: the reports are made while the world is set up and wait in the queue
  // for the first hand-over.
  EXPECT_EQ(b.Script->QueuedEventCount(), 2u) << "the starts are queued; a quest without main condition is silent";
  b.Ticks(1);
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> events = b.Transport.Take();
  std::vector<const QuestInfo*> infos = b.Of<QuestInfo>(events);
  ASSERT_EQ(infos.size(), 2u);
  EXPECT_EQ(infos[0]->ID, 10);
  EXPECT_EQ(infos[0]->State, PVEQuestState::InProgress);
  EXPECT_EQ(infos[0]->MaxValue, 1);
  EXPECT_EQ(infos[1]->ID, 11);
  // Long enough for both timers to fire. The first reports were taken already, so what is taken
  // next holds only the changes to Done.
  b.Ticks(5);
  events = b.Transport.Take();
  infos = b.Of<QuestInfo>(events);
  ASSERT_EQ(infos.size(), 2u);
  for (const QuestInfo* info : infos) {
    EXPECT_EQ(info->State, PVEQuestState::Done) << info->ID;
    EXPECT_EQ(info->CurrValue, 1) << info->ID;
  }
  // The stars are 3 and 1, so a sum of 4 shows one report from each quest. The same quest twice
  // would give 6 or 2.
  EXPECT_EQ(infos[0]->Stars + infos[1]->Stars, 4);
}

TEST(PVEBattleScript, TheWinCheatCompletesEveryQuestOnlyUnderAQuestList) {
  // Neither quest could finish by itself here: the first needs five firings of a timer that is far
  // off, and the second names place 7 in a list of one trigger.
  PveBattle pve({Timer(1, 100.0f, {Log("late")})}, {Quest(10, 3, 0, 5), Quest(11, 1, 7, 1)});
  pve.Ticks(1);
  (void)pve.Transport.Take();
  EXPECT_TRUE(pve.Rig.World->CompleteAllQuests());
  for (const auto& quest : *pve.Script->Quests()) EXPECT_EQ(quest->State(), PVEQuestState::Done) << quest->ID();
  pve.Ticks(1);
  std::vector<std::unique_ptr<PVEBattleScriptEvent>> events = pve.Transport.Take();
  ASSERT_EQ(pve.Of<QuestInfo>(events).size(), 2u);
  // The cheat also fills the counter up to the quest's goal of 5, though its trigger never fired.
  EXPECT_EQ(pve.Of<QuestInfo>(events)[0]->CurrValue, 5);

  // The map carries a quest here too, but the last argument selects the basic script. The cheat
  // still returns true, and the world ticks on without a quest list.
  PveBattle basic({Timer(1, 100.0f, {Log("late")})}, {Quest(10, 3, 0, 5)}, true);
  EXPECT_FALSE(basic.Basic->Quests().has_value()) << "the basic script reads no quests";
  EXPECT_TRUE(basic.Rig.World->CompleteAllQuests());
  basic.Ticks(1);
}

TEST(PVEBattleScript, TheTriggerReportGoesOutEveryTickWhileOnWithTheChangesSinceTheLast) {
  PveBattle b({Timer(1, 0.1f, {Log("a")}), Timer(2, 100.0f, {Log("b")})});
  // Takes everything sent since the last call and keeps only the trigger reports. Each call uses
  // up the events, so its result has to be stored if it is needed twice.
  auto reports = [&b] {
    std::vector<std::unique_ptr<PVEBattleScriptEvent>> events = b.Transport.Take();
    std::vector<std::unique_ptr<PVEDebugTriggersInfo>> found;
    for (auto& evt : events) {
      if (dynamic_cast<PVEDebugTriggersInfo*>(evt.get()) != nullptr) {
        // Ownership moves out of the base pointer. The plain cast is sound because the dynamic one
        // has just confirmed the type.
        found.emplace_back(static_cast<PVEDebugTriggersInfo*>(evt.release()));
      }
    }
    return found;
  };
  b.Ticks(1);
  EXPECT_TRUE(reports().empty()) << "off by default";
  b.Transport.Send<Commands::SetSendDebugData>(true);
  // Sent twice on purpose: switching on what is on already must not double the reports.
  b.Transport.Send<Commands::SetSendDebugData>(true);
  b.Ticks(1);
  // While the report is on, each trigger points back to the script, and switching it off clears
  // the pointer again.
  for (const auto& trigger : b.Script->Triggers()) EXPECT_EQ(trigger->Debug(), b.Script);
  std::vector<std::unique_ptr<PVEDebugTriggersInfo>> got = reports();
  ASSERT_EQ(got.size(), 1u) << "one report a tick";
  ASSERT_EQ(got[0]->Triggers.size(), 2u);
  EXPECT_EQ(got[0]->Triggers[0].ID, Shared::ID<ScenarioTrigger>(1));
  EXPECT_EQ(got[0]->Triggers[1].ID, Shared::ID<ScenarioTrigger>(2));
  b.Ticks(3);
  got = reports();
  EXPECT_EQ(got.size(), 3u);
  // Which of the three ticks sees the timer fire is left open, so at least one report with changes
  // is enough.
  size_t withChanges = 0;
  for (const auto& report : got) withChanges += report->Changes != nullptr;
  EXPECT_GE(withChanges, 1u) << "the timer's firing is a change";
  b.Ticks(1);
  got = reports();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->Changes, nullptr) << "no changes: none attached, a report all the same";
  b.Transport.Send<Commands::SetSendDebugData>(false);
  b.Ticks(2);
  EXPECT_TRUE(reports().empty());
  for (const auto& trigger : b.Script->Triggers()) EXPECT_EQ(trigger->Debug(), nullptr);
}

TEST(PVEBattleScript, ForcingATriggerCompletesEveryTriggerOfThatIdInProgress) {
  Testing::LogCapture log;
  // Two triggers share the ID 5. All the timers are far off, so only the command can fire any of
  // them.
  PveBattle b({Timer(5, 100.0f, {Log("first")}), Timer(5, 100.0f, {Log("second")}), Timer(6, 100.0f, {Log("other")})});
  b.Ticks(1);
  b.Transport.Send<Commands::ForceCompleteTrigger>(Shared::ID<ScenarioTrigger>(5));
  b.Ticks(2);
  Lines fired;
  for (const std::string& text : log.Texts()) {
    for (const char* word : {"first", "second", "other"}) {
      if (text.find(word) != std::string::npos) fired.push_back(word);
    }
  }
  // Both fire once and in list order, and the trigger with the other ID stays silent.
  EXPECT_EQ(fired, (Lines{"first", "second"}));
  EXPECT_NE(b.Script->Triggers()[0]->CurrentState(), ScenarioTrigger::State::InProgress);
  EXPECT_NE(b.Script->Triggers()[1]->CurrentState(), ScenarioTrigger::State::InProgress);
  EXPECT_EQ(b.Script->Triggers()[2]->CurrentState(), ScenarioTrigger::State::InProgress);
}

TEST(PVEBattleScript, MissionValuesOfTheWrongFormAreLeftOutWithAnErrorAndBoundQuestsLiveOn) {
  Testing::LogCapture log;
  // A quest whose second done condition is unreadable after the first was
  // bound to the timer: that slot stays empty, the first counts.
  Folder quest = Folder().Str("Name", "broken").Int("ID", 5).Int("Stars", 2).Int("MainCondID", 1)
                     .List("Done", {Folder().Int("Id", 1).Int("TriggerId", 0),
                                    Folder().Int("Id", 2).Str("Count", "many").Int("TriggerId", 0)});
  // The first folder has text where its type number belongs and the last has text for its ID, so
  // only the timer between them remains. It stands second in the map but first in the script's
  // list, and that list is what the quest's TriggerId of 0 refers to.
  PveBattle b({Folder().Str("Type", "timer"),
               Timer(1, 0.1f, {Folder().Str("Type", "log"), Log("kept"),
                               Folder().Int("Type", PVEActionType::ActivateTrigger).Str("TriggerID", "x")}),
               Folder().Str("ID", "three").Int("Type", PVETriggerType::Timer)},
              {quest});
  ASSERT_EQ(b.Script->Triggers().size(), 1u) << "the two unreadable triggers are left out";
  // Of the timer's three actions only the log message is kept. The counter added by the quest's
  // readable condition makes two.
  EXPECT_EQ(b.Script->Triggers()[0]->ActionCount(), 2) << "one action left out, the quest's counter added";
  ASSERT_EQ(b.Script->Quests()->size(), 1u);
  // The five errors are two triggers, two actions and one quest condition.
  size_t errors = 0;
  for (const std::string& line : log.Formatted()) {
    // A search that may match only at position 0 is a test of how the line begins.
    errors += line.rfind("ERROR Cant create trigger", 0) == 0 || line.rfind("ERROR Can't create action", 0) == 0 ||
              line.rfind("ERROR Quest broken: condition 1 of Done is unreadable", 0) == 0;
  }
  EXPECT_EQ(errors, 5u) << ::testing::PrintToString(log.Formatted());
  EXPECT_EQ(log.Formatted().size(), errors + 1) << "and nothing else but the world's start";
  b.Ticks(6);
  // Goes through the optional, the vector's first entry and the pointer that owns the quest. The
  // reference is valid as long as the script keeps its list.
  const PVEQuest& kept = *(*b.Script->Quests())[0];
  ASSERT_NE(kept.MainCondition(), nullptr);
  EXPECT_EQ(kept.MainCondition()->Current(), 1) << "the timer's firing counted for the bound condition";
}

// The world runs on a thread of its own; the client on this one answers the
// dialog over the memory transport. The world's thread stops once the
// trigger after the dialog fired (or after a bound that fails the test).
TEST(PVEBattleScript, AWorldOnItsOwnThreadWaitsForTheClientOverTheMemoryTransport) {
  PVEExtMemoryTransport channel;
  PVEBattleScript* script = nullptr;
  RigOptions options;
  options.spawners = {};
  options.map = [](Shared::Battle::Common::MapData& map) {
    Folder all;
    all.Sub("0", Timer(1, 0.1f, {Dialog("intro")}));
    // The tooltip is the client's sign that the trigger after the dialog ran. Seeing it means the
    // closing command has made the whole way round.
    all.Sub("1", OnDialog(2, "intro", {Folder().Int("Type", PVEActionType::HudTooltipShow).Str("ID", "t")}));
    map.mTriggersData = all.Ptr();
  };
  options.script = [&](const Shared::Battle::Common::BattleTopology& topology) {
    auto made = std::make_unique<PVEBattleScript>(topology, channel);
    // Kept as a bare pointer, since the world takes the script over. From the start of the thread
    // until join only the world's thread uses it.
    script = made.get();
    return std::unique_ptr<BattleScript>(std::move(made));
  };
  TrustedWorldRig rig(options);
  // The only clock the client sees. It is stored after a finished tick, and the release and
  // acquire pair makes that tick's work visible to the thread that reads it.
  std::atomic<int32_t> worldTime{0};
  std::atomic<bool> done{false};
  // Not atomic: only the world's thread writes it, and this one reads it after join.
  int32_t ticks = 0;
  std::thread world([&] {
    // The trigger's state is read on the thread that changes it, so the client never touches the
    // scenario. The bound keeps a lost answer from hanging the test.
    while (ticks < 200000 && script->Triggers()[1]->CurrentState() == ScenarioTrigger::State::InProgress) {
      rig.Tick();
      ++ticks;
      // The end of the tick is published and not its start, because that is the time at which its
      // events are due.
      worldTime.store(rig.World->TickEnd().MilliSeconds(), std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
  });
  bool shown = false;
  bool tooltip = false;
  // Runs until the world has stopped and the tooltip was seen. If the tooltip comes first, the
  // client goes on reading until the thread is done.
  while (!done.load(std::memory_order_acquire) || !tooltip) {
    const Shared::Time now(worldTime.load(std::memory_order_acquire));
    for (const PVEBattleScriptEvent* evt : *channel.ExtractEvents(now)) {
      // The flag makes sure the dialog is answered only once.
      if (const auto* dialog = dynamic_cast<const ShowDialog*>(evt); dialog != nullptr && !shown) {
        shown = true;
        PVECommandList commands;
        commands.push_back(std::make_unique<Commands::CloseDialog>(dialog->Dialog.ID));
        channel.SendCommands(commands, now);
      }
      tooltip |= dynamic_cast<const TooltipShow*>(evt) != nullptr;
    }
    // The time used above may have been read before the last tick was published. Once done is
    // seen, the final time is certain to be visible, so one more read decides.
    if (done.load(std::memory_order_acquire) && !tooltip) {
      // The last tick's events are due at its end: one more look.
      for (const PVEBattleScriptEvent* evt : *channel.ExtractEvents(Shared::Time(worldTime.load()))) {
        tooltip |= dynamic_cast<const TooltipShow*>(evt) != nullptr;
      }
      // Nothing more can arrive after this, so the loop ends even without the tooltip, and the
      // check below reports it.
      break;
    }
    // Gives the processor to the world's thread instead of spinning while there is nothing to
    // read.
    std::this_thread::yield();
  }
  // From here on this thread may read the tick count and the world again. Before the join that
  // would be a data race.
  world.join();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(tooltip);
  // Reaching the bound would mean the loop gave up and the trigger never fired.
  EXPECT_LT(ticks, 200000);
  EXPECT_FALSE(rig.Shared->mGameTimePaused);
}

}  // namespace
