#include "fuzz/bodies/MetaModelsFuzz.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

#include "meta/database/ItemsDescriptions.h"
#include "meta/models/ItemUpdates.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"

namespace Meta::Common::Fuzz {

namespace {

using Bytes = std::vector<uint8_t>;

Serializer::IDataStructFactory& MetaFactory() {
  static const std::unique_ptr<Serializer::RegularModelFactory> factory = [] {
    RegisterMetaModelNames();
    return Network::Core::MetaYalProtocolVersion::CreateModelFactory();
  }();
  return *factory;
}

const std::vector<Serializer::TypeHandle>& Models() {
  static const std::vector<Serializer::TypeHandle> models = Network::Core::MetaYalProtocolVersion::SortedFactoryTypes();
  return models;
}

bool Fail(const char* what) {
  std::fprintf(stderr, "meta_models: %s\n", what);
  return false;
}

bool ReadInto(Serializer::IDataStruct& model, const uint8_t* data, size_t size) {
  Serializer::DataReader reader(MetaFactory(), nullptr);
  reader.Reader.Reset(data, int32_t(size), 0, int32_t(size));
  try {
    return model.Serialize(reader);
  } catch (const std::exception&) {
    return false;
  }
}

Bytes Write(Serializer::IDataStruct& model, bool& ok) {
  Serializer::DataWriter writer(MetaFactory());
  ok = model.Serialize(writer);
  return writer.ToArray();
}

// A model read from the input writes bytes that read into an equal model.
bool RoundTrips(const Serializer::TypeHandle& type, const uint8_t* data, size_t size) {
  std::unique_ptr<Serializer::IDataStruct> model = type.Construct();
  if (!model) return true;
  if (!ReadInto(*model, data, size)) return true;
  bool ok = false;
  const Bytes written = Write(*model, ok);
  if (!ok) return Fail("a model read does not write");
  std::unique_ptr<Serializer::IDataStruct> again = type.Construct();
  if (!ReadInto(*again, written.data(), written.size())) return Fail("a model written back does not read");
  const Bytes twice = Write(*again, ok);
  if (!ok || twice != written) return Fail("a model written back reads differently");
  return true;
}

}  // namespace

bool RunMetaModels(const uint8_t* data, size_t size) {
  static const Shared::CommonData::Yal::ItemsDescriptions emptyDatabase;
  // The push, and its items against a database that knows none of them:
  // each raises the layer's named failure or resolves, nothing else.
  Shared::ArvMeta::Items::ItemsUpdate update;
  if (ReadInto(update, data, size)) {
    for (auto& entry : update.Items) {
      if (!entry || !entry->Item) continue;
      try {
        entry->Item->OnUpdate(emptyDatabase);
        return Fail("an item resolved against an empty database");
      } catch (const Shared::ArvMeta::Items::ItemUpdateException&) {
      }
      (void)entry->Item->ToString();
    }
  }
  if (!RoundTrips(Serializer::TypeHandle::Of<Shared::ArvMeta::Items::ItemsUpdate>(), data, size)) return false;
  // Every model of the factory.
  for (const Serializer::TypeHandle& type : Models()) {
    if (!RoundTrips(type, data, size)) return false;
  }
  return true;
}

}  // namespace Meta::Common::Fuzz
