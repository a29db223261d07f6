#pragma once

// The stored form of compiled expressions: the numbering of types, values
// and tokens by small ids (registration order of the vocabulary), the
// factory that numbers and rebuilds them, and the adapter through which
// formula objects write and read themselves with the binary serializer.
//
// A stored formula is: its source text (String), the token count (Int32),
// then each token as its id (Int32) followed by its own fields.

#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "formula/core/Decl.h"
#include "formula/core/Expression.h"
#include "formula/core/ISerializer.h"

namespace Shared {
class ByteArray;
}

namespace Serializer {
class IBinarySerializer;
namespace Extensions::Pool {
class DataWriterWithPool;
class DataReaderWithPool;
}  // namespace Extensions::Pool
}  // namespace Serializer

namespace Quill::Serialization {

class IFactory {
 public:
  virtual ~IFactory() = default;
  // Takes over the caller's reference to `data`. Nothing (the failure is
  // logged) when the data does not hold a stored formula.
  virtual std::unique_ptr<Core::IExpression> ExprDeserialize(Shared::ByteArray* data) = 0;
  // A new ByteArray owned by the caller; nothing for anything but an
  // Expression.
  virtual Shared::ByteArray* ExprSerialize(Core::IExpression* expr) = 0;
  virtual Core::IType* ConstructType(int32_t id) = 0;
  virtual Core::Ref<Core::IValue> ConstructValue(int32_t id) = 0;
  virtual Core::Ref<Core::IRunTimeToken> ConstructToken(int32_t id) = 0;
  // -1 for a class that is not registered.
  virtual int32_t FindTypeId(std::type_index type) const = 0;
  virtual int32_t FindValueId(std::type_index type) const = 0;
  virtual int32_t FindTokenId(std::type_index type) const = 0;
};

class BaseFactory final : public IFactory {
 public:
  template <class IData>
  class SubFactory {
   public:
    using Maker = std::function<IData()>;
    // False (with the assertion `message`) when the class is registered
    // already; `typeId` then is its first id.
    bool AddType(std::type_index type, Maker maker, int32_t& typeId, const char* message);
    const Maker* FindConstructor(int32_t id) const;
    int32_t FindTypeId(std::type_index type) const;
    int32_t Count() const { return static_cast<int32_t>(mConstructors.size()); }

   private:
    std::vector<Maker> mConstructors;
    std::unordered_map<std::type_index, int32_t> mMap;
  };

  BaseFactory();
  // The one shared factory.
  static BaseFactory& Instance();

  // Extra types take the next ids (8 and up). The instance is kept, never
  // owned; a class registered before logs "Type redefinition" and keeps its id.
  int32_t RegisterType(Core::IType* typeInstance);
  int32_t RegisterValue(const Core::ITypeProducer<Core::IValue>& valueProducer);
  template <class TToken>
  int32_t RegisterToken(const Core::ITypeProducer<TToken>& tokenProducer) {
    const auto& ctor = tokenProducer.Ctor();
    int32_t id = -1;
    mTokens.AddType(
        tokenProducer.Type(), [ctor] { return Core::Ref<Core::IRunTimeToken>(ctor()); }, id, "Token redefinition");
    return id;
  }

  std::unique_ptr<Core::IExpression> ExprDeserialize(Shared::ByteArray* data) override;
  Shared::ByteArray* ExprSerialize(Core::IExpression* expr) override;
  Core::IType* ConstructType(int32_t id) override;
  Core::Ref<Core::IValue> ConstructValue(int32_t id) override;
  Core::Ref<Core::IRunTimeToken> ConstructToken(int32_t id) override;
  int32_t FindTypeId(std::type_index type) const override { return mTypes.FindTypeId(type); }
  int32_t FindValueId(std::type_index type) const override { return mValues.FindTypeId(type); }
  int32_t FindTokenId(std::type_index type) const override { return mTokens.FindTypeId(type); }

 private:
  SubFactory<Core::IType*> mTypes;
  SubFactory<Core::Ref<Core::IValue>> mValues;
  SubFactory<Core::Ref<Core::IRunTimeToken>> mTokens;
};

// Moves the formula objects' fields through the calling thread's pooled
// writer or reader of the binary serializer. Lives for one write or one read.
class BinarySerializer final : public ISerializer {
 public:
  BinarySerializer() = default;
  BinarySerializer(const BinarySerializer&) = delete;
  BinarySerializer& operator=(const BinarySerializer&) = delete;
  // A reader gives its bytes back to the pooled reader.
  ~BinarySerializer() override;

  // Takes the thread's pooled writer, emptied.
  void SetupWriter(IFactory& factory);
  // Takes the thread's pooled reader over the caller's reference to `data`.
  void SetupReader(IFactory& factory, Shared::ByteArray* data);

  bool IsWriter() const override { return mWriteMode; }
  void Add(bool& value) override;
  void Add(int32_t& value) override;
  void Add(double& value) override;
  void Add(std::optional<std::string>& value) override;
  void AddType(Core::IType*& value) override;
  void AddValue(Core::Ref<Core::IValue>& value) override;
  void AddToken(Core::Ref<Core::IRunTimeToken>& value) override;
  Shared::ByteArray* Data() override;
  int64_t BytesLeft() const override;
  int32_t TokensBefore() const override;

 private:
  IFactory* mFactory = nullptr;
  bool mWriteMode = false;
  Serializer::IBinarySerializer* mSerializer = nullptr;
  Serializer::Extensions::Pool::DataWriterWithPool* mWriter = nullptr;
  Serializer::Extensions::Pool::DataReaderWithPool* mReader = nullptr;
  int32_t mTokensDone = 0;
  int32_t mValueDepth = 0;
};

std::unique_ptr<BinarySerializer> NewWriter(IFactory& factory);
std::unique_ptr<BinarySerializer> NewReader(IFactory& factory, Shared::ByteArray* data);

}  // namespace Quill::Serialization
