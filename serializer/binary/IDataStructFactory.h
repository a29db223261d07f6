#pragma once

// The model factory every reader and writer holds. It fixes the mode (a 16-bit
// model index or a presence byte before each reference model), gives a type
// its index when writing and makes a new model for an index when reading.

#include <cstdint>
#include <memory>
#include <typeindex>

#include "serializer/binary/IDataStruct.h"
#include "serializer/binary/ModelRef.h"

namespace Serializer {

class IDataStructFactory {
 public:
  virtual ~IDataStructFactory() = default;
  // True: model-index mode; false: presence-byte mode.
  virtual bool SerializeModelIndex() const = 0;
  // The index registered for the type, -1 when it has none.
  virtual int16_t GetIndexForModel(std::type_index modelType) const = 0;
  // A new, empty model for the index, or null. Always a plain model.
  virtual std::unique_ptr<IDataStruct> CreateDataStruct(int16_t modelIndex) const = 0;
  // The same for a field that can hold a pooled model: factories whose
  // constructors take models from per-thread pools hand those out here.
  virtual ModelRef<IDataStruct> CreateModel(int16_t modelIndex) const {
    return ModelRef<IDataStruct>(CreateDataStruct(modelIndex));
  }
};

// A factory whose tables are complete when its constructor returns and never
// change, so that one instance may serve several threads at once.
class IConcurrentDataStructFactory : public IDataStructFactory {};

// The factory without model indexes: presence bytes.
class TrivialFactory final : public IConcurrentDataStructFactory {
 public:
  // The shared instance (stateless); callers may also make their own.
  static TrivialFactory& Instance() {
    static TrivialFactory instance;
    return instance;
  }
  bool SerializeModelIndex() const override { return false; }
  int16_t GetIndexForModel(std::type_index) const override { return -1; }
  std::unique_ptr<IDataStruct> CreateDataStruct(int16_t) const override { return nullptr; }
};

}  // namespace Serializer
