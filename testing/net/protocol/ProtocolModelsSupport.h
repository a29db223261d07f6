#pragma once

// Test support of the message protocol: the global model factory filled
// with the protocol models once, and a model written to and read from bytes
// with any factory.

#include <openssl/ssl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "net/models/NetModels.h"
#include "net/transport/layers/MessageProtocol.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"
#include "serializer/factory/ModelFactory.h"

namespace ProtocolTesting {

// The battle model table and the older protocol's Message (6300) in the
// global model factory, as the client registers them at start-up.
inline void EnsureProtocolModels() {
  static std::once_flag once;
  std::call_once(once, [] {
    // OpenSSL first, so that its clean-up at exit comes after the socket
    // transports' I/O thread is joined: a test that makes a tcp connection
    // before its first tls one would otherwise leave that thread's OpenSSL
    // state to a clean-up that already ran (a leak report at exit).
    OPENSSL_init_ssl(0, nullptr);
    Shared::Protocol::RegisterNetBattleModels();
    Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    Shared::Battle::Common::RegistrateProtoModelsHelperExt::RegistrateProtoModels();
    Transport::Protocols::MessageProtocol::BinaryModels::Registrate();
  });
}

// The model's own fields as a writer with `factory` writes them (no prefix).
inline std::vector<uint8_t> FieldsOf(Serializer::IDataStruct& model,
                                     Serializer::IDataStructFactory& factory = Serializer::TrivialFactory::Instance()) {
  Serializer::Extensions::Pool::DataWriterWithPool writer(factory);
  model.Serialize(writer);
  int32_t size = 0;
  const std::vector<uint8_t>& bytes = writer.Writer.ShowByteDataUnsafe(size);
  return std::vector<uint8_t>(bytes.begin(), bytes.begin() + size);
}

// A new T read from its own fields; `ok` says whether Serialize succeeded.
template <class T>
std::unique_ptr<T> ReadFields(const std::vector<uint8_t>& bytes, bool& ok,
                              Serializer::IDataStructFactory& factory = Serializer::TrivialFactory::Instance()) {
  Serializer::Extensions::Pool::DataReaderWithPool reader(factory, nullptr);
  reader.Reader.Reset(bytes.data(), int32_t(bytes.size()), 0, int32_t(bytes.size()));
  auto model = std::make_unique<T>();
  ok = model->Serialize(reader) && reader.IsEndOfBuffer();
  reader.Reader.Reset();
  return model;
}

inline std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

}  // namespace ProtocolTesting
