#pragma once

// A model that wraps another and travels under the wrapped model's index: the
// client's forms of shared battle messages are boxes around them.

#include <memory>
#include <typeindex>
#include <utility>

#include "serializer/binary/IBinarySerializer.h"
#include "core/Exceptions.h"

namespace Serializer {

template <class TFrom, class TSerializer>
class IModelBox : public IDataStruct, public ITypeProvider {
 public:
  // Makes the box hold `data`.
  virtual void Init(std::unique_ptr<TFrom> data) = 0;
};

template <class TFrom>
class ModelBox : public IModelBox<TFrom, IBinarySerializer> {
  static_assert(ReferenceModel<TFrom> && StaticTypeInfo<TFrom>::HasDefaultConstructor,
                "TFrom is a reference model with a parameterless constructor");

 public:
  TFrom* Data() const { return mData.get(); }
  std::unique_ptr<TFrom> TakeData() { return std::move(mData); }

  void Init(std::unique_ptr<TFrom> data) override { mData = std::move(data); }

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

  std::unique_ptr<TFrom> mData;
};

}  // namespace Serializer
