/*
 * Plays each input frame back as the server's reply to a request that the inventory has just sent,
 * then checks what the sender was told. RunMetaReplies sets up a new rig for every input but
 * borrows a client connection that lives on between inputs, so the inventory must be activated on
 * it at the start and taken off it at the end. For each frame it sends, reads the id of the
 * request, queues a reply under that id and ticks the engine. The operation table also gives the
 * seeds their numbering, so its order decides what a frame's first byte selects.
 */
#include "fuzz/bodies/MetaRepliesFuzz.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>

#include "client/app/core/CoreLoopData.h"
#include "client/app/inventory/FeatureSubServices.h"
#include "client/app/inventory/MissionsSubService.h"
#include "client/app/inventory/PlayerInventory.h"
#include "client/app/inventory/SubServices.h"
#include "client/app/network/MetaYalProtocol.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/PooledByteSegments.h"
#include "fuzz/bodies/KeptMetaClient.h"
#include "meta/models/GameEventModels.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/models/RuneModels.h"
#include "serializer/binary/DataWriter.h"
#include "testing/app/MetaRig.h"
#include "testing/net/protocol/EngineFakes.h"

namespace Client::Fuzz {

namespace {

using Bytes = std::vector<uint8_t>;
using End = KeptMetaClient::End;
using ItemID = Shared::ArvMeta::Items::ItemID;
using Type = ArvMeta::Items::MissionsSubService::MissionType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::IMemoryBufferHolder;

// Frames of one input; more only repeat what these reach.
constexpr int32_t MAX_FRAMES = 32;

// Prints the reason and returns false, so a check can both report and give its verdict in one
// expression, as in ok = Fail(...).
bool Fail(const std::string& what) {
  std::fprintf(stderr, "meta_replies: %s\n", what.c_str());
  return false;
}

Serializer::IDataStructFactory& Factory() {
  // Built on first use and kept for the life of the process. The model names are registered inside
  // the same initializer, ahead of the factory, so no caller can get the factory without them.
  static const std::unique_ptr<Serializer::RegularModelFactory> factory = [] {
    Meta::Common::RegisterMetaModelNames();
    return ::Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  }();
  return *factory;
}

// Builds what the fake transport receives: the declaration id in two bytes, a true flag, then the
// model bytes. The model passed in is a temporary that ends with the calling statement, while the
// buffer is read in a later tick, so the bytes go in through CopyOf and not as a bare view.
IMemoryBufferHolder* Envelope(uint16_t id, const Bytes& model) {
  auto* buffer = ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
  buffer->PushUInt16(id, false);
  buffer->PushBoolean(true, false);
  buffer->PushAbstractArray(Shared::CollectableByteArraySegmentWrapper::CopyOf(Shared::ByteArraySegment::OfConst(model)),
                            false);
  return buffer;
}

// Void means the engine is still running and passes too. Any other reason must come from one of
// these three sources, or RunMetaReplies fails the input.
bool ReasonIsTheEngines(const Transport::StopReasonPtr& reason) {
  if (reason == Transport::StopReason::Void()) return true;
  const std::string& source = reason->Source();
  return source == "protocol" || source == "protocol-remote-intention" || source == "sync-protocol";
}

// The id of a declaration is its index in the protocol's list, found here by name. The result is
// -1 when no declaration has the name, which ends the run before any frame is sent.
int32_t DeclarationId(MetaYalProtocol& protocol, const std::string& name) {
  const auto& declarations = protocol.Declarations();
  for (size_t i = 0; i < declarations.size(); ++i) {
    if (declarations[i]->Name() == name) return int32_t(i);
  }
  return -1;
}

// What the senders heard.
struct Heard {
  int32_t Answered = 0;
  int32_t Failed = 0;
};

// One operation of the table: how it sends, which declaration answers it,
// and whether its sender always hears back.
struct Operation {
  std::string Name;
  std::function<void(Heard&)> Send;
  // Read straight after Send, so that the reply carries the id of the request just made.
  std::function<int64_t()> LastId;
  // Requests of this declaration still waiting for a reply. The checks on the sender and the
  // spinner apply only when it is zero.
  std::function<int32_t()> Pending;
  // When set, the counters must grow by exactly one in total per finished request. Operations that
  // pass no callbacks, or that are not held to that count, leave it false.
  bool AlwaysHeard = false;
};

// Wraps one declaration in a common form, since the declarations have different types and the
// table needs a single one. The lambdas keep a reference to decl, so the protocol that owns it
// must outlive the returned Operation.
template <class TDecl>
Operation For(std::string name, TDecl& decl, std::function<void(Heard&)> send, bool alwaysHeard) {
  Operation op;
  op.Name = std::move(name);
  op.Send = std::move(send);
  op.LastId = [&decl] { return decl.LastSentRequestId(); };
  op.Pending = [&decl] { return decl.PendingCount(); };
  op.AlwaysHeard = alwaysHeard;
  return op;
}

// A fixed won battle with two stars, shared by the mission operations, so that runs differ by the
// reply bytes and not by the request.
Client::Battle::PlayerFinishBattleInfo Finish() {
  Client::Battle::PlayerFinishBattleInfo info;
  info.IsWin = true;
  info.Stars = 2;
  info.HeroHps = std::vector<Client::Battle::PlayerFinishBattleInfo::HpData>{{0.5f, 10, 1}};
  info.HeroFrags[1].Frags = {{100, 2}};
  return info;
}

// The operations on the protocol of this run. The runes stay alive for the
// replies of the fusion.
std::vector<Operation> Operations(MetaYalProtocol& p, ArvMeta::Items::ItemsService& s, const Meta::Common::Yal::Rune::RuneClientItem& rune1,
                                  const Meta::Common::Yal::Rune::RuneClientItem& rune2) {
  // The inner lambdas take any arguments, so one counter fits callbacks of different signatures.
  // They hold Heard by reference, so that object must stay alive as long as a reply or failure can
  // still arrive.
  auto answered = [](Heard& h) { return [&h](auto&&...) { ++h.Answered; }; };
  auto failed = [](Heard& h) { return [&h](auto&&...) { ++h.Failed; }; };
  std::vector<Operation> ops;
  ops.push_back(For("StoryMissions.CompleteStoryMission", p.StoryMissions.CompleteStoryMission,
                    [&s, answered, failed](Heard& h) {
                      // Both success callbacks count as answers. With AlwaysHeard set, just one of
                      // the three callbacks may run for each request.
                      s.Missions()->CompleteMission(Finish(), Type::Story, 30, answered(h), answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("TowerMissions.CompleteTowerMission", p.TowerMissions.CompleteTowerMission,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->CompleteMission(Finish(), Type::Tower, 30, answered(h), answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("DailyMissions.CompleteDailyMission", p.DailyMissions.CompleteDailyMission,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->CompleteMission(Finish(), Type::Daily, 30, answered(h), answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("AggregatorMissions.CompleteMission", p.AggregatorMissions.CompleteMission,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->CollectAggregatorMission(Finish(), 30, answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("GameEvents.CompleteCoopBattle", p.GameEvents.CompleteCoopBattle,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->CompleteCoopMission(true, 51, 30, {}, answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("AsyncPvpArena.FinishAsyncPvpArena", p.AsyncPvpArena.FinishAsyncPvpArena,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->CollectAsyncPVPMission(true, {}, answered(h), failed(h));
                    },
                    true));
  ops.push_back(For("AsyncPvpArena.StartAsyncPvpArenaBattle", p.AsyncPvpArena.StartAsyncPvpArenaBattle,
                    [&s, answered, failed](Heard& h) {
                      // Both counters are connected, yet the false below keeps this operation out
                      // of the exactly-once check.
                      s.Missions()->StartAsyncPVPMission(ItemID(24), 7, answered(h), failed(h));
                    },
                    false));
  ops.push_back(For("StoryMissions.StartStoryMission", p.StoryMissions.StartStoryMission,
                    [&s, answered, failed](Heard& h) {
                      s.Missions()->StartStoryMission("act", "m", {ItemID(1)}, ItemID(53), answered(h), failed(h));
                    },
                    false));
  // No callback is passed, so the counters cannot move and AlwaysHeard has to be false. The
  // spinner check still applies.
  ops.push_back(For("Heroes.StartHeroGradeUp", p.Heroes.StartHeroGradeUp,
                    [&s](Heard&) { s.Heroes()->StartGradeUp(ItemID(1)); }, false));
  ops.push_back(For("Buildings.StartBuildingGradeUp", p.Buildings.StartBuildingGradeUp,
                    [&s](Heard&) { s.Buildings()->StartGradeUp(ItemID(53)); }, false));
  ops.push_back(For("Equipment.DeconstructEquipment", p.Equipment.DeconstructEquipment,
                    [&s](Heard&) { s.Equipments()->Deconstruct({ItemID(10)}); }, false));
  ops.push_back(For("HeroTasks.ForceCompleteHeroTask", p.HeroTasks.ForceCompleteHeroTask,
                    [&s](Heard&) {
                      s.HeroTasks()->ForceCompleteTask(Shared::ArvMeta::HeroTasks::HeroTaskID(1), ItemID(3),
                                                       Shared::CommonData::Yal::ValuePrice());
                    },
                    false));
  ops.push_back(For("RewardedVideo.FinishedWatching", p.RewardedVideo.FinishedWatching,
                    [&s](Heard&) {
                      s.RewardedVideo()->FinishedWatching(1, ItemID(2), Shared::ArvMeta::HeroTasks::HeroTaskID(0), "q");
                    },
                    false));
  ops.push_back(For("Craft.ForceCompleteCraftOrder", p.Craft.ForceCompleteCraftOrder,
                    [&s](Heard&) { s.Craft()->ForceComplete(ItemID(30), Shared::CommonData::Yal::ValuePrice()); },
                    false));
  ops.push_back(For("AsyncPvpArena.GetLeaderBoard", p.AsyncPvpArena.GetLeaderBoard,
                    [&s, answered, failed](Heard& h) { s.AsyncPvpArena()->GetLeaderBoard(answered(h), failed(h)); },
                    true));
  ops.push_back(For("Runes.FuseRunes", p.Runes.FuseRunes,
                    [&s, &rune1, &rune2](Heard&) { s.Runes()->FuseRunes(rune1, rune2); }, false));
  // Only the answer is counted here. No failure callback is passed, so a total of one cannot be
  // demanded.
  ops.push_back(For("CollectPack", p.CollectPack,
                    [&s, answered](Heard& h) { s.Containers()->CollectPack(ItemID(16), 0, answered(h)); }, false));
  ops.push_back(For("GameEvents.BattlePassCollectReward", p.GameEvents.BattlePassCollectReward,
                    [&s](Heard&) { s.GameEvents()->BattlePassCollectReward(ItemID(50), true, 1); }, false));
  ops.push_back(For("GameEvents.CollectGameEvent", p.GameEvents.CollectGameEvent,
                    [&s, answered](Heard& h) {
                      s.GameEvents()->CollectGameEvent(Shared::ID<Shared::Meta::Common::CompletedGameEvent>(1), answered(h));
                    },
                    false));
  return ops;
}

// A frame's reply: the request id, then the input's bytes.
Bytes Reply(int64_t id, const uint8_t* body, size_t length) {
  // Only the request id goes through the serializer. The body is appended untouched, so the
  // engine's reader meets the input's bytes exactly as given.
  Serializer::DataWriter writer(Factory());
  writer.Add(id);
  Bytes bytes = writer.ToArray();
  bytes.insert(bytes.end(), body, body + length);
  return bytes;
}

void Frame(Bytes& out, uint8_t operation, const Bytes& body) {
  // The length field has two bytes, so a longer body is cut to 65535. A body of 300 bytes is
  // written with the length bytes 0x2C and 0x01.
  const size_t size = std::min<size_t>(body.size(), 0xFFFF);
  out.push_back(operation);
  out.push_back(uint8_t(size & 0xFF));
  out.push_back(uint8_t(size >> 8));
  out.insert(out.end(), body.begin(), body.begin() + std::ptrdiff_t(size));
}

}  // namespace

std::vector<std::string> MetaRepliesOperations() {
  MetaYalProtocol names;
  ArvMeta::Items::ItemsService service;
  Meta::Common::Yal::Rune::RuneClientItem rune;
  std::vector<std::string> out;
  // Only the names are read and no Send runs, so an unconnected protocol and one rune passed twice
  // are enough.
  for (const Operation& op : Operations(names, service, rune, rune)) out.push_back(op.Name);
  return out;
}

bool RunMetaReplies(const uint8_t* data, size_t size, MetaRepliesOutcome* outcome) {
  MetaRepliesOutcome local;
  MetaRepliesOutcome& out = outcome != nullptr ? *outcome : local;
  // Clears what an earlier run may have left in the caller's outcome, so the counts belong to this
  // input alone.
  out = MetaRepliesOutcome();
  Testing::App::MetaRig rig;
  if (!rig.LoadSample()) return Fail("the sample content does not load from " + Testing::App::MetaRig::SampleContentDir());
  // Static, so that later inputs reuse the connection. It is dropped at the end of a run in which
  // the engine stopped.
  static KeptMetaClient kept;
  std::string failure;
  End* connected = kept.Connected(failure);
  if (connected == nullptr) return Fail(failure);
  End& end = *connected;
  MetaYalProtocol* protocol = end.Declarations();
  ArvMeta::PlayerInventory& inventory = rig.Inventory();
  inventory.Activate(*protocol);
  const Meta::Common::Yal::Rune::RuneClientItem rune1(ItemID(60), 401, 0, 0, 0, {}, std::nullopt);
  const Meta::Common::Yal::Rune::RuneClientItem rune2(ItemID(61), 401, 0, 0, 0, {}, std::nullopt);
  const std::vector<Operation> ops = Operations(*protocol, inventory.ItemsService(), rune1, rune2);
  // Runs parallel to ops: ids[i] is the declaration that answers ops[i].
  std::vector<int32_t> ids;
  for (const Operation& op : ops) {
    ids.push_back(DeclarationId(*protocol, op.Name));
    if (ids.back() < 0) return Fail("the declaration set lacks " + op.Name);
  }

  Heard heard;
  size_t at = 0;
  bool ok = true;
  while (ok && at < size && out.Frames < MAX_FRAMES) {
    const uint8_t pick = data[at++];
    size_t length = 0;
    // A cut-off header is not an error: missing length bytes count as zero, and the length is then
    // limited to what is left. The two-byte input 03 05 picks operation 3, asks for 5 bytes, gets
    // 0 and still sends a reply with an empty body.
    if (at < size) length = data[at++];
    if (at < size) length |= size_t(data[at++]) << 8;
    length = std::min(length, size - at);
    const uint8_t* body = data + at;
    at += length;
    // Every byte value picks an operation. With the 19 entries of the table, 20 wraps to index 1,
    // the tower mission.
    const size_t index = pick % ops.size();
    const Operation& op = ops[index];
    // A copy taken before the send, so that the check below counts this frame's callbacks and not
    // those of earlier frames.
    const Heard before = heard;
    op.Send(heard);
    const int64_t requestId = op.LastId();
    end.Fake().Receive(Envelope(uint16_t(ids[index]), Reply(requestId, body, length)));
    ++out.Frames;
    try {
      end.Tick();
    } catch (const std::exception& e) {
      ok = Fail(std::string("an exception left the tick: ") + e.what());
      // Leaves the loop only. The inventory is still deactivated below, as after any other
      // outcome.
      break;
    }
    const Transport::StopReasonPtr reason = end.CurrentReasonToStop();
    if (reason != Transport::StopReason::Void()) {
      if (!ReasonIsTheEngines(reason)) ok = Fail("an unexpected stop reason " + reason->ToString());
      out.Stop = reason->ToString();
      // The stop fails what was still pending.
      end.Finish();
    }
    // A request still pending may rightly be unanswered, so nothing is checked for it. After a
    // stop this runs behind Finish, which lets the failures reported there count for the sender.
    if (ok && op.Pending() == 0) {
      // If Answered went from 3 to 4 and Failed stayed at 1, told is 1 and the check passes. A
      // sender that heard nothing gives 0, and one told of both success and failure gives 2.
      const int32_t told = (heard.Answered - before.Answered) + (heard.Failed - before.Failed);
      if (op.AlwaysHeard && told != 1) {
        ok = Fail(op.Name + ": the sender heard " + std::to_string(told) + " times, not once");
      }
      if (ok && rig.Screens().OpenSpinners > 0) ok = Fail(op.Name + ": the spinner stays open with nothing pending");
    }
    // Comes after the checks, so the frame that stopped the engine is still judged. No further
    // request is sent on the stopped engine.
    if (!out.Stop.empty()) break;
  }
  out.Answered = heard.Answered;
  out.Failed = heard.Failed;
  // The protocol can outlive this call inside kept, while the rig that owns the inventory ends
  // here, so the inventory must be detached from it first.
  inventory.Deactivate();
  // A stopped engine cannot serve the next input, so the connection is given up and not reused.
  if (!out.Stop.empty()) kept.Drop();
  return ok;
}

std::vector<std::vector<uint8_t>> MetaRepliesSeeds() {
  std::vector<Bytes> seeds;
  const std::vector<std::string> names = MetaRepliesOperations();
  // Each operation refused with a failure text, then answered OK with
  // nothing after the processing time (a reply that does not read).
  for (size_t i = 0; i < names.size(); ++i) {
    // Two seeds per operation, the refusal first: operation 0 gives seeds 0 and 1, operation 1
    // gives seeds 2 and 3.
    for (bool isOk : {false, true}) {
      Serializer::DataWriter writer(Factory());
      float time = 0;
      // The writes follow the order of the reply: OK flag, processing time, then the error text if
      // refused. The request id is left out because Reply puts it in front at run time.
      writer.Add(isOk);
      writer.Add(time);
      if (!isOk) {
        std::string text = "refused";
        bool present = true;
        writer.AddString(text, &present);
      }
      Bytes seed;
      Frame(seed, uint8_t(i), writer.ToArray());
      seeds.push_back(seed);
    }
  }
  return seeds;
}

}  // namespace Client::Fuzz
