/*
 * Replays sync frames into a receiving peer and watches the description pools for anything left in
 * use. RunStatusSet counts the pools, lets Drive cut the input into frames and apply them, and
 * counts again once Drive's peer is gone. Each Peer joins a world, a unit and a wrapper in front
 * of a HoldingSet, which checks added descriptions as they arrive. StatusSetSeeds runs the owning
 * side of the same arrangement and records its frames in the format Drive reads. Both entry points
 * call Data first, since the peers borrow its descriptions and topology.
 */
#include "fuzz/bodies/StatusSetFuzz.h"

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>

#include "battle/common/sync/P2PSynchronizer.h"
#include "battle/trusted/entities/StatusInfo.h"
#include "battle/trusted/replication/TrustedWrappers.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/pools/ObjectPool.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/ModelRef.h"
#include "testing/battle/SyncPeerWorld.h"
#include "testing/battle/TestWorld.h"
#include "testing/trusted/DescribedStatus.h"

namespace Shared::Battle::Trusted::Fuzz {

namespace {

using namespace Shared::Battle::Common;
using Shared::Buffer::IMemoryBufferHolder;
using Testing::Battle::SyncPeerWorld;

const PlayerRole ROLES[2] = {PlayerRole(1, 0), PlayerRole(2, 0)};
// More would only repeat what the first ones reach.
constexpr int32_t MAX_FRAMES = 32;

// Built once and kept for the process; description 8 is the one each Peer makes its unit from.
struct BattleData {
  BattleData() {
    Testing::Battle::EnsureBattleModels();
    RegisterStatusInfoModels();
    std::vector<std::unique_ptr<UnitDescriptionData>> units;
    units.push_back(Testing::Battle::Description(8, UnitClassType::Minion));
    Descs = Testing::Battle::MakeDescriptions(std::move(units));
  }
  std::unique_ptr<Descriptions> Descs;
  BattleTopology Topology;
};

BattleData& Data() {
  static BattleData data;
  return data;
}

std::vector<int32_t> DescriptionsInUse() {
  return {Shared::ObjectPool<StatusInfo>::Current().UsingCount(),
          Shared::ObjectPool<StatusStackableState>::Current().UsingCount()};
}

// The description writes, reads back whole and writes the same again.
bool RoundTrips(Serializer::ModelWrapperFactory& models, IStatusInfo* info) {
  if (info == nullptr) return false;
  Serializer::DataWriter first(models);
  if (!first.WriteDataStruct(static_cast<Serializer::IDataStruct*>(info))) return false;
  const std::vector<uint8_t> bytes = first.ToArray();
  Serializer::DataReader reader(models, nullptr);
  reader.Reader.Reset(bytes, 0, int32_t(bytes.size()));
  Serializer::ModelRef<StatusInfo> read;
  // A read that leaves bytes over fails too, not just one that yields nothing.
  if (!reader.Add(read) || !read || !reader.IsEndOfBuffer()) return false;
  Serializer::DataWriter second(models);
  return second.WriteDataStruct(static_cast<Serializer::IDataStruct*>(read.get())) && second.ToArray() == bytes;
}

// Holds what the wrapper hands it, as the unit's set would, and asks each
// added status what dispels and queries ask.
class HoldingSet final : public IStatusSet {
 public:
  explicit HoldingSet(Serializer::ModelWrapperFactory& models) : mModels(models) {}
  void AddStatus(StatusId id, IStatusControl* status) override {
    Held[id] = status;
    ++Added;
    (void)status->NameId();
    (void)status->CurStackCount();
    (void)status->IsStackable();
    (void)status->HasTags(~0u);
    (void)status->AlgorithmId();
    // Canonical only ever turns false, so one bad description fails the whole run even if its
    // status is removed later.
    if (status->Info() != nullptr && !RoundTrips(mModels, status->Info())) Canonical = false;
  }
  void RemoveStatus(StatusId id) override { Held.erase(id); }
  void Destroy() override { Held.clear(); }

  std::map<StatusId, IStatusControl*> Held;
  int32_t Added = 0;
  bool Canonical = true;

 private:
  Serializer::ModelWrapperFactory& mModels;
};

// One peer: its world with the owner's unit, the unit's status set behind
// its wrapper (read-only on the peer that does not own the unit).
struct Peer {
  // Members are built in declaration order: Models comes first because World and Held are
  // constructed from it.
  explicit Peer(int32_t index)
      : Models(P2PSyncModels::ConstructModelFactory()),
        World(ROLES[index], index, 2, *Models, Data().Descs.get(), &Data().Topology),
        Held(*Models) {
    Unit = World.MakeUnit(EntityId(1), ROLES[0], UnitClassType::Minion, 8);
    const bool owner = index == 0;
    Wrappers = std::make_unique<SyncWrappersFactoryTrusted>(Unit->SyncContext(), [owner] { return !owner; });
    Set.reset(Wrappers->TryWrap(static_cast<IStatusSet*>(&Held)));
  }
  ~Peer() {
    // The set is destroyed and its wrapper freed while Held, the unit and the world still exist.
    Set->Destroy();
    Set.reset();
  }
  std::unique_ptr<Serializer::ModelWrapperFactory> Models;
  SyncPeerWorld World;
  HoldingSet Held;
  UnitData* Unit = nullptr;
  std::unique_ptr<SyncWrappersFactoryTrusted> Wrappers;
  std::unique_ptr<IStatusSet> Set;
};

// A status of the owner over a description of its own.
class SeedStatus final : public Testing::Trusted::DescribedStatus {
 public:
  SeedStatus(uint16_t nameId, uint8_t maxStacks, uint32_t flags)
      : DescribedStatus(Describe(nameId, maxStacks, flags), 1, ROLES[0]) {}
  void Prolongate() override { StackUp(); }
  void DecreaseStackCount(int32_t count) override { StackDown(count); }

 private:
  static StatusInfo* Describe(uint16_t nameId, uint8_t maxStacks, uint32_t flags) {
    // The stack state has to exist first, as the description is constructed with it; name 41 gives
    // algorithm id 83.
    StatusStackableState* stack = StatusStackableState::Construct(maxStacks, 1, true, false, false, true);
    StatusInfo* info = StatusInfo::Construct(ID<Algorithm>(nameId * 2 + 1), AlgorithmID(), -1, DeltaTime(2500), nameId,
                                             flags, stack);
    stack->Release();
    return info;
  }
};

bool Drive(const uint8_t* data, size_t size, int32_t& decoys) {
  // The decoded frames point into these bytes: they outlive the peer.
  std::deque<std::vector<uint8_t>> inputs;
  Peer receiver(1);
  size_t pos = 0;
  for (int32_t frames = 0; frames < MAX_FRAMES && pos + 3 <= size; ++frames) {
    const uint8_t sender = data[pos];
    // Low byte first: 0x2C then 0x01 means 300 bytes.
    const size_t length = size_t(data[pos + 1]) | (size_t(data[pos + 2]) << 8);
    pos += 3;
    // A sender above 1 would index past ROLES, and a length past the input has no bytes to read;
    // either ends the replay but keeps what earlier frames did.
    if (sender > 1 || pos + length > size) break;
    // Adding at the end of a deque leaves earlier elements where they are, so the segments taken
    // from them stay valid.
    inputs.emplace_back(data + pos, data + pos + length);
    pos += length;
    std::vector<uint8_t>& bytes = inputs.back();
    IMemoryBufferHolder* frame = nullptr;
    if (!Shared::Buffer::MemoryBufferPoolExt::AllocateAndDeserialize(
            Testing::SyncTestPool(), ByteArraySegment(&bytes, 0, int32_t(bytes.size())), frame)) {
      // The position has already moved past this record, so the next one is still tried; the
      // skipped one counts towards the limit.
      continue;
    }
    try {
      receiver.World.Sync.ApplySyncFrame(frame, ROLES[sender]);
    } catch (const std::exception&) {
      // Refused or stopped; the frame is released either way.
    }
    // What a dispel would do to every status the set holds now.
    for (const auto& [id, status] : receiver.Held.Held) {
      (void)status->CurStackCount();
      // Runs even after a frame that threw, and again for each status that stays held through
      // later frames.
      status->DecreaseStackCount(1);
    }
  }
  // Counts every add, including statuses since removed or replaced under the same id.
  decoys = receiver.Held.Added;
  return receiver.Held.Canonical;
}

}  // namespace

bool RunStatusSet(const uint8_t* data, size_t size, int32_t* decoys) {
  Data();
  // Taken before Drive makes its peer, so a match afterwards shows that the peer's teardown
  // brought both counts back.
  const std::vector<int32_t> before = DescriptionsInUse();
  int32_t built = 0;
  bool ok = false;
  try {
    ok = Drive(data, size, built);
  } catch (const std::exception&) {
    // A reader that raises on damaged data outside a frame's apply is
    // refused input, not a fault.
    ok = true;
  }
  // Stays 0 when Drive threw, because built is set only at its end.
  if (decoys != nullptr) *decoys = built;
  return ok && DescriptionsInUse() == before;
}

std::vector<std::vector<uint8_t>> StatusSetSeeds() {
  Data();
  std::vector<std::vector<uint8_t>> seeds;
  // Never cleared between seeds, so each seed starts with the whole of the one before and adds
  // later frames.
  std::vector<uint8_t> input;
  Peer owner(0);
  const auto flush = [&] {
    IMemoryBufferHolder* frame = owner.World.Sync.FlushSyncFrame();
    auto bytes = Shared::Buffer::Ext_IMemoryBuffer::ToArray(*frame->ShowBufferUnsafe());
    frame->Release();
    if (!bytes) return;
    input.push_back(0);
    input.push_back(uint8_t(bytes->size()));
    input.push_back(uint8_t(bytes->size() >> 8));
    input.insert(input.end(), bytes->begin(), bytes->end());
  };
  // The root's children, the unit and its "Statuses" context.
  flush();
  seeds.push_back(input);
  SeedStatus stun(41, 3, 0x5u | (1u << 16));
  SeedStatus shield(42, 0, 1u << 8);
  owner.Set->AddStatus(StatusId(2), &stun);
  owner.Set->AddStatus(StatusId(4), &shield);
  flush();
  seeds.push_back(input);
  IStatusControl* held = owner.Held.Held[StatusId(2)];
  held->Prolongate();
  held->Prolongate();
  held->DecreaseStackCount(1);
  held->TryInvokeCustomSlot("hit");
  held->Cancel();
  flush();
  // The removal comes after a flush, so it lands in a later frame than the cancel.
  owner.Set->RemoveStatus(StatusId(2));
  flush();
  seeds.push_back(input);
  return seeds;
}

}  // namespace Shared::Battle::Trusted::Fuzz
