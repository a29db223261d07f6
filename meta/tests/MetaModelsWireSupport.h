#pragma once

// Writing and reading the meta models through the meta protocol's factory,
// for the tests of the model Parts: bytes of a model, a model read back,
// and the 16-bit index prefix of a nested model as hex.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "meta/models/MetaYalProtocolVersion.h"
#include "meta/tests/MetaTestSupport.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/binary/StaticTypeInfo.h"

namespace MetaTest {

inline Serializer::IDataStructFactory& MetaWireFactory() {
  static std::unique_ptr<Serializer::RegularModelFactory> factory =
      Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  return *factory;
}

inline std::vector<uint8_t> WireBytes(Serializer::IDataStruct& model) {
  Serializer::DataWriter writer(MetaWireFactory());
  EXPECT_TRUE(model.Serialize(writer));
  return writer.ToArray();
}

// A fresh T read from the bytes, which it must use up.
template <class T>
std::unique_ptr<T> WireRead(const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(MetaWireFactory(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto model = std::make_unique<T>();
  EXPECT_TRUE(model->Serialize(reader));
  EXPECT_TRUE(reader.IsEndOfBuffer());
  return model;
}

// The prefix of a nested model of this type: its factory index.
inline std::string IndexOf(std::type_index type) {
  const int16_t index = MetaWireFactory().GetIndexForModel(type);
  EXPECT_GE(index, 0);
  char text[8];
  std::snprintf(text, sizeof text, "%02X %02X", unsigned(index) & 0xFF, (unsigned(index) >> 8) & 0xFF);
  return text;
}

// A model made fresh, and the bytes written by hand that it must give.
struct WireCase {
  const char* Name;
  std::function<std::unique_ptr<Serializer::IDataStruct>()> Make;
  std::string Bytes;
};

// A fresh model of the type of `object`, made by the factory, reads the
// bytes whole and writes them again.
inline void ExpectReadsBack(const Serializer::IDataStruct& object, const std::vector<uint8_t>& bytes) {
  Serializer::DataReader reader(MetaWireFactory(), nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto again = MetaWireFactory().CreateDataStruct(MetaWireFactory().GetIndexForModel(typeid(object)));
  ASSERT_NE(again, nullptr);
  EXPECT_TRUE(again->Serialize(reader));
  EXPECT_TRUE(reader.IsEndOfBuffer());
  EXPECT_EQ(Hex(WireBytes(*again)), Hex(bytes));
}

// Each case writes its bytes, and a fresh model of its type, made by the
// factory, reads them whole and writes them again.
inline void ExpectWireCases(const std::vector<WireCase>& cases) {
  for (const WireCase& c : cases) {
    SCOPED_TRACE(c.Name);
    std::unique_ptr<Serializer::IDataStruct> model = c.Make();
    const std::vector<uint8_t> bytes = WireBytes(*model);
    EXPECT_EQ(Hex(bytes), c.Bytes);
    ExpectReadsBack(*model, bytes);
  }
}

// Each model's own bytes read back the same way.
inline void ExpectModelsReadBack(const std::vector<std::unique_ptr<Serializer::IDataStruct>>& models) {
  for (const auto& model : models) {
    const Serializer::IDataStruct& object = *model;
    SCOPED_TRACE(Serializer::FullNameOf(typeid(object)));
    ExpectReadsBack(*model, WireBytes(*model));
  }
}

}  // namespace MetaTest
