#pragma once

// The model constructor of pooled boxes: for a field that can hold a pooled
// model (ModelRef, or IDataStructFactory::CreateModel) it takes a TTo from
// the calling thread's pool and a TFrom from the TFrom pool and puts the one
// into the other, so that reading the client's boxed battle messages every
// tick stops allocating once the pools are warm. The box gives its model back
// when it goes back to its pool (PooledModelBox).
//
// A unique_ptr cannot hold a pooled object, so the unique_ptr forms make a
// plain box: around a plain TFrom (Construct()) or around `src`
// (Construct(src)).

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "core/Exceptions.h"
#include "core/pools/ObjectPool.h"
#include "serializer/factory/ModelFactory.h"

namespace Serializer::Factory {

template <class TFrom, class TTo, class TSerializer = IBinarySerializer>
class ModelWrapperWithPool final : public IModelConstructor {
  static_assert(std::is_base_of_v<IModelBox<TFrom, TSerializer>, TTo>, "TTo is a model box of TFrom");
  static_assert(Shared::PoolableObject<TTo> && std::is_base_of_v<Shared::IReleasable, TTo>,
                "TTo is a pool member that gives itself back by Release()");
  static_assert(ReferenceModel<TFrom> && Shared::PoolableObject<TFrom> && std::is_base_of_v<Shared::IReleasable, TFrom>,
                "TFrom is a reference model and a pool member that gives itself back by Release()");

 public:
  static inline const std::type_index mFromType{typeid(TFrom)};
  static inline const std::type_index mToType{typeid(TTo)};

  std::type_index FromType() const override { return mFromType; }
  std::type_index ToType() const override { return mToType; }

  // A plain box around a plain TFrom.
  std::unique_ptr<IDataStruct> Construct() const override {
    auto box = std::make_unique<TTo>();
    box->Init(ModelRef<TFrom>(std::make_unique<TFrom>()));
    return box;
  }

  // A plain box around `src`, which must be a TFrom (null stays null);
  // another type raises Shared::InvalidCastException.
  std::unique_ptr<IDataStruct> Construct(std::unique_ptr<IDataStruct> src) const override {
    if (src && !dynamic_cast<TFrom*>(src.get())) {
      const IDataStruct& given = *src;
      throw Shared::InvalidCastException("Unable to cast object of type '" + FullNameOf(typeid(given)) +
                                         "' to type '" + FullNameOf(typeid(TFrom)) + "'.");
    }
    auto box = std::make_unique<TTo>();
    box->Init(ModelRef<TFrom>(std::unique_ptr<TFrom>(static_cast<TFrom*>(src.release()))));
    return box;
  }

  // A box from the calling thread's pool around `src` (pooled or plain),
  // which must be a TFrom (null stays null); another type raises
  // Shared::InvalidCastException and `src` is given up.
  ModelRef<IDataStruct> ConstructRefFrom(ModelRef<IDataStruct> src) const override {
    if (!src) return nullptr;
    ModelRef<TFrom> typed = src.template TryCast<TFrom>();
    if (!typed) {
      const IDataStruct& given = *src;
      const std::string name = FullNameOf(typeid(given));
      src = nullptr;
      throw Shared::InvalidCastException("Unable to cast object of type '" + name + "' to type '" +
                                         FullNameOf(typeid(TFrom)) + "'.");
    }
    ModelRef<TTo> box = ModelRef<TTo>::FromPool(Shared::ObjectPool<TTo>::Allocate());
    box->Init(std::move(typed));
    return ModelRef<IDataStruct>(std::move(box));
  }

  // A box from the calling thread's pool holding a TFrom from its pool.
  ModelRef<IDataStruct> ConstructRef() const override {
    ModelRef<TTo> box = ModelRef<TTo>::FromPool(Shared::ObjectPool<TTo>::Allocate());
    box->Init(ModelRef<TFrom>::FromPool(Shared::ObjectPool<TFrom>::Allocate()));
    return ModelRef<IDataStruct>(std::move(box));
  }
};

}  // namespace Serializer::Factory
