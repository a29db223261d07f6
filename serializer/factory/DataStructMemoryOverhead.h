#pragma once

#include <cstdint>

#include "serializer/binary/DataWriter.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace Serializer {

// How many bytes an empty model takes on the wire, prefix included, when
// written with a one-type model factory (index 0).
class DataStructMemoryOverhead {
 public:
  template <class TDataStruct>
  static int32_t Calculate(TDataStruct& emptyData) {
    ModelTinyFactory factory({TypeHandle::Of<TDataStruct>()});
    DataWriter writer(factory);
    if constexpr (ValueModel<TDataStruct>) {
      writer.Add(emptyData);
    } else {
      static_assert(ReferenceModel<TDataStruct>, "TDataStruct is a model");
      writer.WriteDataStruct(static_cast<IDataStruct*>(&emptyData));
    }
    return writer.ByteSize();
  }
};

}  // namespace Serializer
