#pragma once

// Two layers of entity stores. A repository source holds the entity data
// objects of a battle by id, in insertion order; when both worlds of a local
// battle share their entity data they draw on the same sources. A
// repository is one world's list of its own entity objects over that data.
//
// References: a source keeps one reference on every entity data it stores
// (taken when it stores it, given back when it removes it); a repository
// owns its entity objects and releases each one after removing it.

#include <algorithm>
#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

#include "battle/common/entities/EntityData.h"
#include "battle/common/data/EntityIds.h"
#include "core/LocalEvent.h"
#include "core/diag/Diagnostics.h"
#include "core/pools/Lists.h"

namespace Shared::Battle::Common {

// Entities by id. The world's id sources count up from small numbers, so
// ids below DENSE_LIMIT index a flat array (a look-up is one load); any
// other id (negative, or past a battle's usual count) goes to a hash map.
// Nothing iterates it, so the order of neither part is ever seen.
template <class T>
class EntityIdTable {
 public:
  static constexpr uint32_t DENSE_LIMIT = 1u << 18;

  T* Find(EntityId id) const {
    const uint32_t index = uint32_t(id.mId);
    if (index < mDense.size()) return mDense[index];
    if (index < DENSE_LIMIT) return nullptr;
    const auto it = mSparse.find(id);
    return it == mSparse.end() ? nullptr : it->second;
  }
  bool Contains(EntityId id) const { return Find(id) != nullptr; }
  // False (and nothing stored) when the id is held already or `value` is null.
  bool Insert(EntityId id, T* value) {
    if (value == nullptr) return false;
    const uint32_t index = uint32_t(id.mId);
    if (index >= DENSE_LIMIT) return mSparse.emplace(id, value).second;
    if (index >= mDense.size()) {
      // Never past the limit: Find reads the array for every index below its size.
      mDense.resize(std::min<size_t>(std::max<size_t>(size_t(index) + 1, mDense.size() * 2), DENSE_LIMIT), nullptr);
    }
    if (mDense[index] != nullptr) return false;
    mDense[index] = value;
    return true;
  }
  // Whether the id was held.
  bool Erase(EntityId id) {
    const uint32_t index = uint32_t(id.mId);
    if (index >= DENSE_LIMIT) return mSparse.erase(id) != 0;
    if (index >= mDense.size() || mDense[index] == nullptr) return false;
    mDense[index] = nullptr;
    return true;
  }
  void Clear() {
    mDense.clear();
    mSparse.clear();
  }

 private:
  std::vector<T*> mDense;
  std::unordered_map<EntityId, T*> mSparse;
};

template <class ITEntityData>
class IEntityRepositorySource {
 public:
  using EntityEvent = LocalEvent<ITEntityData*>;

  virtual ~IEntityRepositorySource() = default;
  virtual typename EntityEvent::Subscription SubscribeOnAdded(typename EntityEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnAdded(typename EntityEvent::Subscription subscription) = 0;
  virtual typename EntityEvent::Subscription SubscribeOnBeforeRemove(typename EntityEvent::Handler handler) = 0;
  virtual bool UnsubscribeOnBeforeRemove(typename EntityEvent::Subscription subscription) = 0;
  virtual void Remove(EntityId id) = 0;
  virtual void ClearAll() = 0;
  virtual ITEntityData* FindData(EntityId id) const = 0;
};

template <class ITEntityData, class TEntityData>
class EntityRepositorySource : public virtual IEntityRepositorySource<ITEntityData> {
 public:
  using EntityEvent = typename IEntityRepositorySource<ITEntityData>::EntityEvent;

  EntityRepositorySource() = default;
  EntityRepositorySource(const EntityRepositorySource&) = delete;
  EntityRepositorySource& operator=(const EntityRepositorySource&) = delete;
  // Gives back the references still held.
  ~EntityRepositorySource() override {
    std::vector<TEntityData*> left;
    left.swap(mEntities);
    mMap.Clear();
    for (TEntityData* entity : left) entity->Release();
  }

  typename EntityEvent::Subscription SubscribeOnAdded(typename EntityEvent::Handler handler) override {
    return mOnAdded.Add(std::move(handler));
  }
  bool UnsubscribeOnAdded(typename EntityEvent::Subscription subscription) override {
    return mOnAdded.Remove(subscription);
  }
  typename EntityEvent::Subscription SubscribeOnBeforeRemove(typename EntityEvent::Handler handler) override {
    return mOnBeforeRemove.Add(std::move(handler));
  }
  bool UnsubscribeOnBeforeRemove(typename EntityEvent::Subscription subscription) override {
    return mOnBeforeRemove.Remove(subscription);
  }

  // Stores the entity (with a reference of its own) and runs OnAdded; an
  // absent entity or a known id is ignored.
  void Add(TEntityData* entity) {
    if (entity == nullptr) return;
    if (!mMap.Insert(entity->Id(), entity)) return;
    entity->AddRef();
    mEntities.push_back(entity);
    mOnAdded.Invoke(static_cast<ITEntityData*>(entity));
  }

  // Runs OnBeforeRemove, then drops the entity (the others keep their
  // order) and gives its reference back; invalid and unknown ids are ignored.
  void Remove(EntityId id) override {
    if (!id.IsValid()) return;
    TEntityData* entity = mMap.Find(id);
    if (entity == nullptr) return;
    mOnBeforeRemove.Invoke(static_cast<ITEntityData*>(entity));
    mMap.Erase(id);
    const auto pos = std::find(mEntities.begin(), mEntities.end(), entity);
    if (pos != mEntities.end()) mEntities.erase(pos);
    entity->Release();
  }

  // Marks every entity not yet marked (which sends its core event), then
  // removes them all in list order.
  void ClearAll() override {
    List<EntityId>* ids = Lists<EntityId>::Allocate();
    for (TEntityData* entity : mEntities) {
      if (!entity->CoreComponent().IsReadyForDestroy()) entity->CoreComponent().MarkAsDestroyed();
      ids->push_back(entity->Id());
    }
    for (const EntityId id : *ids) Remove(id);
    Lists<EntityId>::Free(ids);
  }

  ITEntityData* FindData(EntityId id) const override { return FindDataObject(id); }
  TEntityData* FindDataObject(EntityId id) const { return mMap.Find(id); }

  int32_t Count() const { return int32_t(mEntities.size()); }
  std::span<TEntityData* const> All() const { return mEntities; }

 protected:
  std::vector<TEntityData*> mEntities;
  EntityIdTable<TEntityData> mMap;
  EntityEvent mOnAdded;
  EntityEvent mOnBeforeRemove;
};

class IEntityRepository {
 public:
  virtual ~IEntityRepository() = default;
  virtual void ClearAll() = 0;
  virtual void ClearDestroyed(bool removeSource) = 0;
  virtual int32_t Count() const = 0;
};

template <class TEntity>
class IEntityEnumerator {
 public:
  virtual ~IEntityEnumerator() = default;
  virtual std::span<TEntity* const> All() const = 0;
  virtual TEntity* Find(EntityId id) const = 0;
};

// ITEntity: the public entity interface; TEntity: the data class; TEntityImpl:
// the world's entity object (an IEntityImpl that gives itself up with
// Release).
template <class ITEntity, class ITEntityData, class TEntity, class TEntityImpl>
class EntityRepository : public IEntityRepository, public IEntityEnumerator<TEntityImpl> {
 public:
  using Source = EntityRepositorySource<ITEntityData, TEntity>;

  explicit EntityRepository(Source& baseRepository) : mBaseRepository(baseRepository) {}
  EntityRepository(const EntityRepository&) = delete;
  EntityRepository& operator=(const EntityRepository&) = delete;
  // Entity objects still listed are destroyed and released without the
  // removal callbacks.
  ~EntityRepository() override {
    std::vector<TEntityImpl*> left;
    left.swap(mEntitiesImpl);
    mEntities.clear();
    mMap.Clear();
    for (TEntityImpl* entity : left) {
      entity->Destroy();
      entity->Release();
    }
  }

  // Removes every entity object (no change notification: the battle ends);
  // the data stays in the source.
  void ClearAll() override {
    List<EntityId>* ids = Lists<EntityId>::Allocate();
    for (TEntityImpl* entity : mEntitiesImpl) ids->push_back(entity->Id());
    for (const EntityId id : *ids) {
      if (TEntityImpl* removed = DoRemove(id, false, true)) removed->Release();
    }
    Lists<EntityId>::Free(ids);
  }

  // Removes the entity objects ready to be destroyed, in list order, and
  // their data when asked.
  void ClearDestroyed(bool removeSource) override {
    List<EntityId>* ids = Lists<EntityId>::Allocate();
    for (TEntityImpl* entity : mEntitiesImpl) {
      if (entity->IsReadyToDestroy()) ids->push_back(entity->Id());
    }
    for (const EntityId id : *ids) {
      if (TEntityImpl* removed = DoRemove(id, removeSource, false)) removed->Release();
    }
    Lists<EntityId>::Free(ids);
  }

  int32_t Count() const override { return int32_t(mEntitiesImpl.size()); }
  std::span<TEntityImpl* const> All() const override { return mEntitiesImpl; }
  std::span<ITEntity* const> AllEntities() const { return mEntities; }
  TEntityImpl* Find(EntityId id) const override { return mMap.Find(id); }
  Source& BaseRepository() const { return mBaseRepository; }

 protected:
  virtual void EntityAdded(TEntityImpl* entity) = 0;
  virtual void EntityBeforeRemove(TEntityImpl* entity, bool notifyChanged) = 0;
  // New data for an id the source does not have (the caller owns its one
  // reference); null when there is none.
  virtual TEntity* ConstructBaseEntity(EntityId id) = 0;
  virtual TEntityImpl* ConstructEntityImpl(TEntity* baseEntity) = 0;

  // Takes the object out: prepared, announced, destroyed, swapped with the
  // last entry; its data removed from the source when asked. The caller owns
  // the returned object.
  TEntityImpl* DoRemove(EntityId id, bool removeSource, bool battleFinish) {
    if (!mMap.Erase(id)) return nullptr;
    TEntityImpl* entity = nullptr;
    size_t index = 0;
    for (; index < mEntitiesImpl.size(); ++index) {
      if (mEntitiesImpl[index]->Id() == id) {
        entity = mEntitiesImpl[index];
        break;
      }
    }
    if (entity != nullptr) {
      entity->PrepareForDestroy();
      EntityBeforeRemove(entity, !battleFinish);
      entity->Destroy();
      const size_t last = mEntitiesImpl.size() - 1;
      mEntitiesImpl[index] = mEntitiesImpl[last];
      mEntities[index] = mEntities[last];
      mEntitiesImpl.pop_back();
      mEntities.pop_back();
    }
    if (removeSource) mBaseRepository.Remove(id);
    DBG::Diagnostics::Assert(entity != nullptr, "Entity {0} is mapped but not listed", id);
    return entity;
  }

  // The entity object of an id, over the source's data or over new data.
  TEntityImpl* DoConstruct(EntityId id) {
    // Nothing is built over a listed entity's data: a second object would
    // initialise that data again, and its end would take the data along.
    if (mMap.Contains(id)) {
      DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", id);
      return nullptr;
    }
    TEntity* data = mBaseRepository.FindDataObject(id);
    if (data == nullptr) {
      data = ConstructBaseEntity(id);
      if (data == nullptr) return nullptr;
      mBaseRepository.Add(data);
      data->Release();
    }
    TEntityImpl* entity = ConstructEntityImpl(data);
    if (entity == nullptr) return nullptr;
    if (!mMap.Insert(id, entity)) {
      DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", id);
      entity->Destroy();
      entity->Release();
      return nullptr;
    }
    mEntities.push_back(entity);
    mEntitiesImpl.push_back(entity);
    EntityAdded(entity);
    return entity;
  }

  // Lists an object built over new data. False, with nothing stored, when
  // the id is listed already: the caller still owns both and frees them.
  [[nodiscard]] bool AddConstructed(TEntity* baseEntity, TEntityImpl* entity) {
    if (mMap.Contains(entity->Id())) {
      DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", entity->Id());
      return false;
    }
    mBaseRepository.Add(baseEntity);
    mMap.Insert(entity->Id(), entity);
    mEntities.push_back(entity);
    mEntitiesImpl.push_back(entity);
    EntityAdded(entity);
    return true;
  }

  bool DoAppend(TEntityImpl* entity) {
    DBG::Diagnostics::Assert(entity != nullptr && entity->Data() != nullptr, "An entity without data is appended");
    if (entity == nullptr || entity->Data() == nullptr) return false;
    mBaseRepository.Add(static_cast<TEntity*>(entity->DataObject()));
    if (!mMap.Insert(entity->Id(), entity)) {
      DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", entity->Id());
      return false;
    }
    mEntities.push_back(entity);
    mEntitiesImpl.push_back(entity);
    return true;
  }

 private:
  Source& mBaseRepository;
  std::vector<ITEntity*> mEntities;
  std::vector<TEntityImpl*> mEntitiesImpl;
  EntityIdTable<TEntityImpl> mMap;
};

}  // namespace Shared::Battle::Common
