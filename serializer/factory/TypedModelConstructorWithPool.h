#pragma once

// The model constructor of pooled models: what a reader creates for a
// ModelRef field (or through IDataStructFactory::CreateModel) comes from the
// calling thread's ObjectPool<T>, and goes back there with the model's own
// Release() when its holder lets it go. The battle's commands and messages
// are registered with it, so reading them every tick stops allocating once
// the pools are warm.
//
// A unique_ptr cannot hold a pooled model (deleting one would bypass its
// pool), so the unique_ptr form Construct() makes a plain T outside any pool
// for owners that keep models in unique_ptr fields.

#include <memory>
#include <typeindex>

#include "core/pools/ObjectPool.h"
#include "serializer/factory/ModelFactory.h"

namespace Serializer {

template <class T>
class TypedModelConstructorWithPool final : public IModelConstructor {
  static_assert(ReferenceModel<T> && Shared::PoolableObject<T> && std::is_base_of_v<Shared::IReleasable, T>,
                "T is a reference model and a pool member that gives itself back by Release()");

 public:
  std::type_index FromType() const override { return typeid(T); }
  std::type_index ToType() const override { return typeid(T); }
  // A plain T, made by its parameterless constructor.
  std::unique_ptr<IDataStruct> Construct() const override { return std::make_unique<T>(); }
  std::unique_ptr<IDataStruct> Construct(std::unique_ptr<IDataStruct> src) const override { return src; }
  // A T from the calling thread's pool, with the one reference its holder
  // gives back.
  ModelRef<IDataStruct> ConstructRef() const override {
    return ModelRef<IDataStruct>::FromPool(Shared::ObjectPool<T>::Allocate());
  }
  // The model itself, pooled or plain.
  ModelRef<IDataStruct> ConstructRefFrom(ModelRef<IDataStruct> src) const override { return src; }
};

}  // namespace Serializer
