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
    mMap.clear();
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
    if (mMap.count(entity->Id()) != 0) return;
    entity->AddRef();
    mEntities.push_back(entity);
    mMap.emplace(entity->Id(), entity);
    mOnAdded.Invoke(static_cast<ITEntityData*>(entity));
  }

  // Runs OnBeforeRemove, then drops the entity (the others keep their
  // order) and gives its reference back; invalid and unknown ids are ignored.
  void Remove(EntityId id) override {
    if (!id.IsValid()) return;
    const auto it = mMap.find(id);
    if (it == mMap.end()) return;
    TEntityData* entity = it->second;
    mOnBeforeRemove.Invoke(static_cast<ITEntityData*>(entity));
    mMap.erase(id);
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
  TEntityData* FindDataObject(EntityId id) const {
    const auto it = mMap.find(id);
    return it == mMap.end() ? nullptr : it->second;
  }

  int32_t Count() const { return int32_t(mEntities.size()); }
  std::span<TEntityData* const> All() const { return mEntities; }

 protected:
  std::vector<TEntityData*> mEntities;
  std::unordered_map<EntityId, TEntityData*> mMap;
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
    mMap.clear();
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
  TEntityImpl* Find(EntityId id) const override {
    const auto it = mMap.find(id);
    return it == mMap.end() ? nullptr : it->second;
  }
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
    if (mMap.erase(id) == 0) return nullptr;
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
    if (mMap.find(id) != mMap.end()) {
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
    if (!mMap.emplace(id, entity).second) {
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

  void AddConstructed(TEntity* baseEntity, TEntityImpl* entity) {
    mBaseRepository.Add(baseEntity);
    if (!mMap.emplace(entity->Id(), entity).second) {
      DBG::Diagnostics::Assert(false, "Entity {0} is in the repository already", entity->Id());
      return;
    }
    mEntities.push_back(entity);
    mEntitiesImpl.push_back(entity);
    EntityAdded(entity);
  }

  bool DoAppend(TEntityImpl* entity) {
    DBG::Diagnostics::Assert(entity != nullptr && entity->Data() != nullptr, "An entity without data is appended");
    if (entity == nullptr || entity->Data() == nullptr) return false;
    mBaseRepository.Add(static_cast<TEntity*>(entity->DataObject()));
    if (!mMap.emplace(entity->Id(), entity).second) {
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
  std::unordered_map<EntityId, TEntityImpl*> mMap;
};

}  // namespace Shared::Battle::Common
