#pragma once

// A model that wraps another and travels under the wrapped model's index: the
// client's forms of shared battle messages are boxes around them. The held
// model is plain or pooled (ModelRef); a pooled box gives it back when it
// goes back to its own pool.

#include <memory>
#include <typeindex>
#include <utility>

#include "core/Exceptions.h"
#include "core/pools/Collectable.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Serializer {

template <class TFrom, class TSerializer>
class IModelBox : public IDataStruct, public ITypeProvider {
 public:
  // Makes the box hold `data` (plain or pooled).
  virtual void Init(ModelRef<TFrom> data) = 0;
};

template <class TFrom>
class ModelBox : public IModelBox<TFrom, IBinarySerializer> {
  static_assert(ReferenceModel<TFrom> && StaticTypeInfo<TFrom>::HasDefaultConstructor,
                "TFrom is a reference model with a parameterless constructor");

 public:
  TFrom* Data() const { return mData.get(); }
  // The held model, which must be a plain one (a pooled one raises
  // Shared::InvalidOperationException and stays).
  std::unique_ptr<TFrom> TakeData() { return mData.TakePlain(); }

  void Init(ModelRef<TFrom> data) override { mData = std::move(data); }
  void Init(std::unique_ptr<TFrom> data) { mData = ModelRef<TFrom>(std::move(data)); }

  // The held model's fields; true whatever the held model answers.
  bool Serialize(IBinarySerializer& serializer) override {
    if (!mData) throw Shared::NullReferenceException("The model box holds no model");
    mData->Serialize(serializer);
    return true;
  }

  // TFrom, whatever the box holds.
  std::type_index GetType() const override { return typeid(TFrom); }

 protected:
  explicit ModelBox(std::unique_ptr<TFrom> data = nullptr) : mData(std::move(data)) {}

  ModelRef<TFrom> mData;
};

// A box that lives in a per-thread pool (ModelWrapperWithPool): going back to
// its pool it gives up the model it holds.
template <class TFrom>
class PooledModelBox : public ModelBox<TFrom>, public Shared::Collectable {
 protected:
  void Collect() override { this->mData = nullptr; }
};

}  // namespace Serializer
