/*
 * Applies a received entities update to the live components in two stages, first the optional
 * full-state block, then the single change events. The block is all or nothing: entities are
 * snapshotted before they are overwritten and put back if reading throws, and the events are then
 * not touched. Events are applied one by one, so a bad one makes the result false but does not
 * undo or stop the others. Observers hear of an entity through Finish, after its data is in place.
 */
#include "battle/common/messages/EntitiesUpdateApply.h"

#include <exception>
#include <vector>

#include "battle/common/events/EventUnion.h"
#include "battle/common/messages/EntityMessages.h"
#include "core/bytes/ByteArray.h"
#include "log/Log.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/extensions/IdTypesExtensions.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Common {

namespace {

using Serializer::Extensions::IdTypesExtensions;
using Serializer::Extensions::Pool::DataReaderSingleton;
using Serializer::Extensions::Pool::DataReaderWithPool;
using Serializer::Extensions::Pool::DataWriterWithPool;

// The state of an entity before a block was read into it, to put back when
// the block turns out bad. Kept per thread and reused.
struct Snapshot {
  EntityId Id = EntityId::Invalid;
  IChangeableComponentManagerEx* Components = nullptr;
  std::vector<uint8_t> Bytes;
  int32_t Count = 0;
};

struct BlockScratch {
  std::vector<Snapshot> Snapshots;
  // Only the first SnapshotsUsed entries are live. The vector is not shrunk, so the byte buffers
  // of old entries are reused.
  int32_t SnapshotsUsed = 0;
  std::vector<std::pair<EntityId, IChangeableComponentManagerEx*>> Touched;
  DataWriterWithPool Writer;
  DataReaderWithPool Reader;
};

BlockScratch& Scratch() {
  thread_local BlockScratch scratch;
  return scratch;
}

// Compares the component manager and not the id, since that is the object a restore writes to.
bool HasSnapshot(const BlockScratch& s, const IChangeableComponentManagerEx* components) {
  for (int32_t i = 0; i < s.SnapshotsUsed; ++i) {
    if (s.Snapshots[size_t(i)].Components == components) return true;
  }
  return false;
}

void TakeSnapshot(BlockScratch& s, EntityId id, IChangeableComponentManagerEx* components) {
  if (s.SnapshotsUsed == int32_t(s.Snapshots.size())) s.Snapshots.emplace_back();
  Snapshot& snapshot = s.Snapshots[size_t(s.SnapshotsUsed++)];
  snapshot.Id = id;
  snapshot.Components = components;
  s.Writer.Reset();
  components->SerializeFull(s.Writer);
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = s.Writer.Writer.ShowByteDataUnsafe(size);
  // Copied because the writer's buffer is reused for the next snapshot. The buffer can be longer
  // than the data, so only size bytes count.
  snapshot.Bytes.assign(bytes.begin(), bytes.begin() + size);
  snapshot.Count = size;
}

void RestoreSnapshots(BlockScratch& s) {
  for (int32_t i = 0; i < s.SnapshotsUsed; ++i) {
    Snapshot& snapshot = s.Snapshots[size_t(i)];
    // The try sits inside the loop so that one failed restore does not keep the remaining entities
    // from being put back.
    try {
      s.Reader.Reset(Shared::ByteArray::View(snapshot.Bytes, snapshot.Count));
      snapshot.Components->DeserializeFull(s.Reader);
      // Putting old data back is not a change, so the marks it leaves are dropped without being
      // processed.
      snapshot.Components->ClearChangedComponents();
    } catch (const std::exception& e) {
      Log::e("Can't restore entity {0} after a refused full state: {1}", snapshot.Id, e);
    }
    s.Reader.Reset(nullptr);
    snapshot.Components = nullptr;
  }
  s.SnapshotsUsed = 0;
}

void Finish(EntityId id, IChangeableComponentManagerEx* components, IEntityUpdateTarget& target) {
  if (components == nullptr) return;
  components->ProcessChangedComponents();
  components->ClearChangedComponents();
  target.OnEntityDataUpdated(id);
}

bool ApplyBlock(Shared::ByteArray& block, IEntityUpdateTarget& target) {
  BlockScratch& s = Scratch();
  s.Touched.clear();
  s.SnapshotsUsed = 0;
  DataReaderWithPool& reader = DataReaderSingleton<Serializer::ModelFactory>::Instance();
  reader.Reset(block.AddRef());
  bool ok = true;
  try {
    while (!reader.IsEndOfBuffer()) {
      const EntityId id = IdTypesExtensions::ReadId<IEntity>(reader);
      IChangeableComponentManagerEx* components = target.FindEntityComponents(id);
      if (components == nullptr) throw InvalidDataException("the block names entity " + id.ToString() + ", which is not here");
      // Only the first state counts. If the block names an entity twice, a second snapshot would
      // capture data from the block itself.
      if (!HasSnapshot(s, components)) TakeSnapshot(s, id, components);
      components->DeserializeFull(reader);
      s.Touched.emplace_back(id, components);
    }
  } catch (const std::exception& e) {
    Log::e("Entities update refused, its full-state block is bad: {0}", e);
    ok = false;
  }
  reader.Reset(nullptr);
  if (!ok) {
    RestoreSnapshots(s);
    s.Touched.clear();
    return false;
  }
  // Drops the pointers, since the scratch outlives this call and the entities may not.
  for (int32_t i = 0; i < s.SnapshotsUsed; ++i) s.Snapshots[size_t(i)].Components = nullptr;
  s.SnapshotsUsed = 0;
  // Runs only after the entire block was read, so observers don't see entities that may still be
  // rolled back.
  for (const auto& [id, components] : s.Touched) Finish(id, components, target);
  s.Touched.clear();
  return true;
}

}  // namespace

bool EntitiesUpdateApply::Apply(EntitiesUpdateMessage& message, IEntityUpdateTarget& target) {
  if (Shared::ByteArray* block = message.ShowData()) {
    if (!ApplyBlock(*block, target)) return false;
  }
  bool ok = true;
  bool first = true;
  EntityId current = EntityId::Invalid;
  IChangeableComponentManagerEx* components = nullptr;
  const int32_t count = message.EventsCount();
  for (int32_t i = 0; i < count; ++i) {
    const EntitiesUpdateMessage::ChangeEvent& record = message.GetEvent(i);
    const EntityId id = record.EntityId;
    const ComponentId componentId = record.ComponentId;
    // Taking the event passes ownership here, so it must either go to ApplyChangeEvent or be
    // freed, as happens below for an unknown entity.
    EventUnion* evt = message.TakeEvent(i);
    // Groups neighbouring events of one entity into one notification. The order A, A, B, A
    // finishes A twice. The first flag forces a lookup even if the first id equals Invalid.
    if (first || id != current) {
      Finish(current, components, target);
      first = false;
      current = id;
      components = target.FindEntityComponents(id);
      if (components == nullptr) Log::e("Entities update: no entity {0} here", id);
    }
    if (components == nullptr) {
      Shared::Collectable::Free(evt);
      ok = false;
      continue;
    }
    try {
      if (!components->ApplyChangeEvent(evt, componentId)) ok = false;
    } catch (const std::exception& e) {
      Log::e("Entities update: an event of entity {0} can't be applied: {1}", id, e);
      ok = false;
    }
  }
  // The loop finishes an entity only when the next one begins, so the last is finished here. With
  // no events components is null and nothing happens.
  Finish(current, components, target);
  return ok;
}

// Takes no snapshot: after false the components may be partly or even fully overwritten.
// Processing and clearing the change marks is left to the caller.
bool EntitiesUpdateApply::ReadFullState(IChangeableComponentManagerEx& components, const Shared::ByteArray* block) {
  if (block == nullptr) {
    Log::e("Entity state missing");
    return false;
  }
  DataReaderWithPool& reader = DataReaderSingleton<Serializer::ModelFactory>::Instance();
  reader.Reset(const_cast<Shared::ByteArray*>(block)->AddRef());
  bool ok = true;
  try {
    components.DeserializeFull(reader);
    // Leftover bytes mean that the block and the component set disagree, even though reading did
    // not throw.
    if (!reader.IsEndOfBuffer()) {
      Log::e("Entity state longer than the entity's components");
      ok = false;
    }
  } catch (const std::exception& e) {
    Log::e("Entity state can't be read: {0}", e);
    ok = false;
  }
  reader.Reset(nullptr);
  return ok;
}

}  // namespace Shared::Battle::Common
