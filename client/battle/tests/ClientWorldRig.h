#pragma once

// A separate client world over a transport fed by hand, for the client
// world's own tests: two players in two teams, two unit descriptions, a
// trusted-side stand-in that makes units and their creation messages, and
// trusted ticks built from messages.

#include <memory>
#include <string>
#include <vector>

#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/SubtractiveRandom.h"
#include "battle/common/units/UnitData.h"
#include "client/battle/session/InProcessTransports.h"
#include "client/battle/tests/SampleBattleRig.h"
#include "client/battle/world/SyncClient.h"
#include "core/bytes/ByteArray.h"
#include "serializer/binary/DataWriter.h"
#include "net/models/TickData.h"
#include "testing/battle/RecordingBattleListener.h"
#include "testing/battle/TestWorld.h"

namespace ClientBattleTests {

using Client::Battle::Untrusted::MessageArray;
using Common::EntityId;

// A dashboard that keeps the last value set for each name.
class RecordingDashboard final : public Common::IDashboard {
 public:
  bool IsActive() const override { return true; }
  void Clear() override {}
  void SetParam(std::string_view name, int value) override { Params[std::string(name)] = value; }
  // A name not yet in the map starts at 0, so a first increment by 3 leaves 3.
  void IncParam(std::string_view name, int delta) override { Params[std::string(name)] += delta; }
  void AvgParam(std::string_view, double) override {}
  void TrueAvgParam(std::string_view, double, double) override {}
  void MinMaxParam(std::string_view, int) override {}
  void MinMaxParam(std::string_view, double) override {}
  void SetMaxParam(std::string_view, int) override {}
  Common::EventHistoryCollector& Event(std::string_view) override { return Common::VoidEventHistoryCollector::Instance(); }
  // Reading a missing name with [] also yields 0, so a check against 0 cannot tell an unset value
  // from one set to 0.
  std::map<std::string, int> Params;
};

// The hand-fed transport, counting what comes back.
class CountingTransport final : public Client::Battle::Untrusted::IUntrustedSideTransport {
 public:
  explicit CountingTransport(Client::Battle::Untrusted::UntrustedSideTransport& inner) : Inner(inner) {}
  void SendCommands(const Shared::Battle::IWorld& provider, const Client::Battle::Untrusted::ICommandReader& commands) override {
    Inner.SendCommands(provider, commands);
  }
  TickEnumerable* EnumerateTrustedLogicTicks(Shared::TimeSpan span) override { return Inner.EnumerateTrustedLogicTicks(span); }
  void ReleaseMessages(MessageArray& messages) override {
    // Counting comes before the inner call, which gets the array by non-const reference and may
    // change it. One array with two messages adds 1 to ReleaseCalls and 2 to Released.
    ++ReleaseCalls;
    for (const auto& message : messages) {
      if (message) ++Released;
    }
    Inner.ReleaseMessages(messages);
  }
  void Close() override {
    ++Closes;
    Inner.Close();
  }

  Client::Battle::Untrusted::UntrustedSideTransport& Inner;
  int32_t ReleaseCalls = 0;
  int32_t Released = 0;
  int32_t Closes = 0;
};

class ClientWorldRig {
 public:
  static constexpr int16_t HERO = 1;
  static constexpr int16_t CREEP = 2;

  // `local`: the local player's client number, 1 to `players`; `input`
  // the session's store the world's human input reads (none: no human input).
  explicit ClientWorldRig(int32_t players = 2, int32_t local = 1,
                          Client::Battle::Untrusted::ServerPerfAnalyzer* analyzer = nullptr,
                          BattleInput* input = nullptr)
      : Inner(analyzer), Transport(Inner), Trusted(Common::WorldType::Trusted) {
    EnsureClientModels();
    std::vector<std::vector<Common::ClientId>> teams;
    // One client per team, numbered from 1: three players give the teams {1}, {2}, {3}.
    for (int32_t i = 0; i < players; ++i) teams.push_back({Common::ClientId(i + 1)});
    Topology = std::make_unique<Common::BattleTopology>(false, false, std::move(teams));
    Role = Topology->FindPlayer(Common::ClientId(local));
    std::vector<std::unique_ptr<Common::UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(HERO, Common::UnitClassType::Hero));
    units.push_back(Testing::Battle::Description(CREEP, Common::UnitClassType::Minion));
    Descriptions = Testing::Battle::MakeDescriptions(std::move(units));
    Trusted.World.mDescriptions = Descriptions.get();
    Trusted.World.mTopology = Topology.get();
    Trusted.World.mRole = Role;
    auto data = std::make_unique<Client::Battle::Untrusted::SyncClientConstructionDataYal>();
    data->Setup(&Listener);
    data->Setup(Common::BattleScriptType::BattleScene_PVE_1, Topology.get(), Role, &Map, Descriptions.get(), nullptr,
                &Transport, Shared::DeltaTime(0), 0.0f, analyzer, nullptr, &Random, nullptr, nullptr, nullptr);
    data->PlayerInput = input;
    Client = data->Construct();
    auto dashboard = std::make_unique<RecordingDashboard>();
    // The raw pointer is taken before ownership moves into the client; it must not be used once
    // the client is gone.
    Dashboard = dashboard.get();
    Client->SetDashboard(std::move(dashboard));
    // Commands are turned into text inside the callback, so nothing here depends on how long the
    // block lives. A block without commands still adds an empty entry, which lets tests count
    // blocks.
    Inner.OnNewClientCommandProduced.Add([this](Shared::Battle::UntrustedLogicTickData& block) {
      std::vector<std::string> commands;
      for (auto& command : block.Commands()) commands.push_back(command ? Describe(*command) : "empty");
      Blocks.push_back(commands);
    });
  }
  ~ClientWorldRig() {
    // Done by hand while the listener, transport and Blocks still exist: Blocks is declared after
    // Client, so default member destruction would remove it first although the callback writes to
    // it. A test may already have called Destroy, in which case this is the second call.
    Client->Destroy();
    Client.reset();
  }

  Client::Battle::Untrusted::UntrustedLogic& World() { return Client->World(); }

  // The trusted stand-in's new unit and its creation message (with state).
  Common::UnitCreateMessage* MakeCreate(int32_t id, Common::PlayerRole role, int16_t description) {
    const Common::UnitClassType type = description == HERO ? Common::UnitClassType::Hero : Common::UnitClassType::Minion;
    auto* record = Common::UnitDataStatic::Construct(role, Common::UnitClassValue(type), description, 0);
    Testing::Battle::TestUnit* unit = Trusted.Spawn(EntityId(id), *record);
    record->Release();
    auto* message = static_cast<Common::UnitCreateMessage*>(unit->Data()->SerializeStaticData());
    // The state is a snapshot: a change made to the trusted unit after this is not in the message
    // unless the test calls SetData again.
    const std::vector<uint8_t> state = Testing::Battle::FullState(*unit->Data());
    message->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
    return message;
  }
  // Another creation message of a unit the stand-in has.
  Common::UnitCreateMessage* CreateAgain(int32_t id) {
    auto* message = static_cast<Common::UnitCreateMessage*>(TrustedUnit(id)->SerializeStaticData());
    const std::vector<uint8_t> state = Testing::Battle::FullState(*TrustedUnit(id));
    message->SetData(Shared::ByteArray::Allocate(state, 0, int32_t(state.size())));
    return message;
  }
  Common::UnitData* TrustedUnit(int32_t id) {
    Testing::Battle::TestUnit* unit = Trusted.Units.Find(EntityId(id));
    return unit != nullptr ? unit->Data() : nullptr;
  }

  // A trusted tick whose messages become their client forms.
  void PushTick(int32_t tickId, int32_t serverTime, std::vector<Common::LogicMessage*> messages = {}) {
    // Messages keep the vector's order. serverTime fills both time arguments of the tick; ticks
    // pushed at 50 and 100 lead to a chunk that spans 50 to 100.
    MessageArray array;
    for (Common::LogicMessage* message : messages) array.push_back(Mixed::MixedTransportHelper::MessageToUntrusted(message));
    Inner.PushIncommingData(std::make_unique<Shared::Protocol::TrustedLogicTickData>(
        Shared::ID<Common::LogicTick>(tickId), Shared::Time(serverTime), Shared::Time(serverTime), std::move(array)));
  }

  // A full-state block of the trusted stand-in's units.
  Common::EntitiesUpdateMessage* FullStates(std::vector<int32_t> ids) {
    Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
    for (const int32_t id : ids) {
      int32_t raw = id;
      writer.Add(raw);
      TrustedUnit(id)->ChangeableComponents().SerializeFull(writer);
    }
    const std::vector<uint8_t> bytes = writer.ToArray();
    Common::EntitiesUpdateMessage* message = Common::EntitiesUpdateMessage::Construct();
    message->SetData(Shared::ByteArray::Allocate(bytes, 0, int32_t(bytes.size())));
    return message;
  }

  // The text is the command type, @ and the target, then extra fields for a few kinds, as in "8@6
  // item 12". Fields left out here, such as a move's direction, are invisible to tests that
  // compare Blocks.
  static std::string Describe(Common::Commands::CommandData& command) {
    using namespace Common::Commands;
    std::string text = std::to_string(command.Type()) + "@" + command.Target().ToString();
    if (auto* cheat = dynamic_cast<CheatCommandData*>(&command)) {
      text += " cheat " + cheat->CommandLine() + " #" + std::to_string(cheat->SequenceId()) + " by " +
              cheat->CasterId().ToString();
    }
    if (auto* item = dynamic_cast<ItemCommandData*>(&command)) text += " item " + std::to_string(item->DescId());
    if (dynamic_cast<SetActiveHeroCommandData*>(&command) != nullptr) text += " hero";
    return text;
  }

  Common::MapData Map;
  // A fixed seed keeps runs repeatable.
  Common::SubtractiveRandom Random{3};
  // Declared before Transport, whose constructor takes a reference to it.
  Client::Battle::Untrusted::UntrustedSideTransport Inner;
  CountingTransport Transport;
  Testing::Battle::RecordingBattleListener Listener;
  std::unique_ptr<Common::BattleTopology> Topology;
  Common::PlayerRole Role;
  std::unique_ptr<Common::Descriptions> Descriptions;
  Testing::Battle::WorldSide Trusted;
  std::unique_ptr<Client::Battle::Untrusted::SyncClient> Client;
  RecordingDashboard* Dashboard = nullptr;
  std::vector<std::vector<std::string>> Blocks;
};

}  // namespace ClientBattleTests
