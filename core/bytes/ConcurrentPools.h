#pragma once

// The process-wide thread-safe pools: one byte-array pool by power-of-two
// size class, one byte-segment pool over it, and per type one pool of
// self-returning reference-counted objects and two pools of plain objects.
// Objects may be taken on one thread and returned on another. Every pool is
// made once, on first use (also when that happens on several threads at
// once), and lives until the process ends.

#include <cstdint>
#include <type_traits>

#include "core/bytes/Pow2ByteArrayPool.h"
#include "core/pools/BufferedPool.h"
#include "core/pools/IdleTrim.h"
#include "core/pools/MultiRefCollectable.h"
#include "core/pools/Pool.h"

namespace Shared {

class ConcurrentPools {
 public:
  // Arrays by power-of-two size class, 1000 idle arrays per store segment.
  static Pooling::Pow2ByteArrayConcurrentPool& Pow2ByteArrays();
  // Segments over Pow2ByteArrays' arrays.
  static Pooling::ByteArraySegmentConcurrentPool& ByteArraySegments();

  // A restored object with reference count 1 whose sink is its type's
  // shared pool; it goes back there by itself at its last release.
  template <class TObject>
  static TObject* Acquire() {
    return CollectablePoolSingleton<TObject>::Instance().Acquire();
  }

  // Plain objects: no count, no hooks. The caller resets an object before
  // giving it back and does not use it afterwards.
  template <class TObject>
  class UnsafePool {
    static_assert(std::is_default_constructible_v<TObject>);

   public:
    static IConcurrentPool<TObject*>& Instance() {
      static auto* const instance = Trimmed<UnsafePool>(
          new Pooling::SmallObjectBufferedPool<TObject*>(&DefaultConstructor<TObject*>::Instance));
      return *instance;
    }
  };

  template <class TObject>
  class UnsafePoolLarge {
    static_assert(std::is_default_constructible_v<TObject>);

   public:
    static IConcurrentPool<TObject*>& Instance() {
      static auto* const instance = Trimmed<UnsafePoolLarge>(
          new Pooling::LargeObjectBufferedPool<TObject*>(&DefaultConstructor<TObject*>::Instance));
      return *instance;
    }
  };

 private:
  // A process-wide buffered pool that gives back its idle objects with
  // every IdleTrim run; `TOwner` (the class whose one pool it is) keeps the
  // pools of one object type apart.
  template <class TOwner, class TPool>
  static TPool* Trimmed(TPool* pool) {
    static TPool* sPool = nullptr;
    sPool = pool;
    Pooling::IdleTrim::Register([] { sPool->TrimIdle(); });
    return pool;
  }

  template <class TObject>
  class CollectablePoolSingleton {
    static_assert(std::is_base_of_v<Pooling::INewCollectable<TObject*>, TObject>,
                  "pooled through Acquire: a MultiRefCollectable");
    static_assert(std::is_base_of_v<IReleasable, TObject>);
    static_assert(std::is_default_constructible_v<TObject>);

   public:
    static IConcurrentPool<TObject*>& Instance() {
      // Never destroyed: objects may come back while the process ends.
      static auto* const instance = new Pooling::CollectableObjectConcurrentPool<TObject*>(
          std::unique_ptr<IConcurrentPool<TObject*>>(
              Trimmed<CollectablePoolSingleton>(new Pooling::SmallObjectBufferedPool<TObject*>(&DefaultConstructor<TObject*>::Instance))));
      return *instance;
    }
  };
};

}  // namespace Shared
