/*
 * Turns compiled expressions into bytes and back, storing the class of each type, value and token
 * as a small id. BaseFactory fills three separate tables, and an id is the place of a class in its
 * table, which makes the order of registration part of the stored format. ExprSerialize and
 * ExprDeserialize set a BinarySerializer over the factory and pass it to the Expression; AddType,
 * AddValue and AddToken then handle an id and let the object handle its own fields. The same calls
 * serve both directions, so an object must visit its fields in one order for writing and reading.
 */
#include "formula/serialization/Serialization.h"

#include <limits>
#include <string>

#include "core/Exceptions.h"
#include "core/TypeName.h"
#include "core/bytes/ByteArray.h"
#include "core/diag/Diagnostics.h"
#include "serializer/extensions/DataReaderWithPool.h"
#include "serializer/extensions/DataWriterWithPool.h"

namespace Quill::Serialization {

using Core::IRunTimeToken;
using Core::IType;
using Core::IValue;
using Core::Ref;

template <class IData>
bool BaseFactory::SubFactory<IData>::AddType(std::type_index type, Maker maker, int32_t& typeId, const char* message) {
  // A class that is already there uses up no id, so the ids of later classes do not shift.
  const auto found = mMap.find(type);
  if (found != mMap.end()) {
    DBG::Diagnostics::Assert(false, message);
    typeId = found->second;
    return false;
  }
  // The size before push_back is the index of the new maker: with eight makers present, the ninth
  // class gets id 8. Vector and map must grow together for this to hold.
  typeId = static_cast<int32_t>(mConstructors.size());
  mConstructors.push_back(std::move(maker));
  mMap.emplace(type, typeId);
  return true;
}

template <class IData>
const typename BaseFactory::SubFactory<IData>::Maker* BaseFactory::SubFactory<IData>::FindConstructor(int32_t id) const {
  // Ids come from stored data and can be anything. The sign is tested before the cast, which would
  // turn -1 into a huge index. The pointer given back points into the vector, so a later AddType
  // can invalidate it.
  if (id < 0 || size_t(id) >= mConstructors.size()) return nullptr;
  return &mConstructors[size_t(id)];
}

template <class IData>
int32_t BaseFactory::SubFactory<IData>::FindTypeId(std::type_index type) const {
  const auto found = mMap.find(type);
  return found == mMap.end() ? -1 : found->second;
}

// Types, values and tokens are each numbered from 0, but the four token lists share one table. An
// operator added to the unary list would therefore move the ids of all binary operators, functions
// and special tokens, and bytes stored earlier would read back as other tokens.
BaseFactory::BaseFactory() {
  for (IType* type : Core::Decl::ListTypes()) RegisterType(type);
  for (const auto& producer : Core::Decl::ListValues()) RegisterValue(producer);
  for (const auto& producer : Core::Decl::ListUnaryOps()) RegisterToken(producer);
  for (const auto& producer : Core::Decl::ListBinaryOps()) RegisterToken(producer);
  for (const auto& producer : Core::Decl::ListFunctions()) RegisterToken(producer);
  for (const auto& producer : Core::Decl::ListSpecialTokens()) RegisterToken(producer);
}

BaseFactory& BaseFactory::Instance() {
  // Built on first use, once even when several threads arrive together. The register methods take
  // no lock, so extra classes belong before any concurrent use.
  static BaseFactory instance;
  return instance;
}

int32_t BaseFactory::RegisterType(IType* typeInstance) {
  int32_t id = -1;
  // typeid of the dereferenced pointer gives the object's actual class. The maker returns this
  // same instance every time, so all expressions share it, whereas values and tokens come from the
  // producer's constructor.
  mTypes.AddType(typeid(*typeInstance), [typeInstance] { return typeInstance; }, id, "Type redefinition");
  return id;
}

int32_t BaseFactory::RegisterValue(const Core::ITypeProducer<IValue>& valueProducer) {
  int32_t id = -1;
  mValues.AddType(valueProducer.Type(), valueProducer.Ctor(), id, "Value redefinition");
  return id;
}

IType* BaseFactory::ConstructType(int32_t id) {
  const auto* maker = mTypes.FindConstructor(id);
  return maker ? (*maker)() : nullptr;
}

Ref<IValue> BaseFactory::ConstructValue(int32_t id) {
  const auto* maker = mValues.FindConstructor(id);
  return maker ? (*maker)() : Ref<IValue>();
}

Ref<IRunTimeToken> BaseFactory::ConstructToken(int32_t id) {
  const auto* maker = mTokens.FindConstructor(id);
  return maker ? (*maker)() : Ref<IRunTimeToken>();
}

std::unique_ptr<Core::IExpression> BaseFactory::ExprDeserialize(Shared::ByteArray* data) {
  auto expression = std::make_unique<Core::Expression>();
  auto reader = NewReader(*this, data);
  // A failed read drops the partly filled expression. The reader goes out of scope on either path
  // and lets go of the bytes.
  if (!expression->Deserialize(*reader)) return nullptr;
  return expression;
}

Shared::ByteArray* BaseFactory::ExprSerialize(Core::IExpression* expr) {
  // The cast gives null for a null `expr` as well, so that case also ends in nothing.
  auto* expression = dynamic_cast<Core::Expression*>(expr);
  if (expression == nullptr) return nullptr;
  auto writer = NewWriter(*this);
  return expression->Serialize(*writer);
}

// ---------------------------------------------------------------------------

BinarySerializer::~BinarySerializer() {
  // The pooled reader outlives this object and would otherwise keep hold of the bytes. A writer,
  // or an object never set up, has no reader to reset.
  if (mReader) mReader->Reset(nullptr);
}

void BinarySerializer::SetupWriter(IFactory& factory) {
  mFactory = &factory;
  mWriteMode = true;
  // The pool hands out one shared instance, so two writers alive at once on a thread would write
  // into the same buffer.
  mWriter = &Serializer::Extensions::Pool::DataWriterSingleton<Serializer::TrivialFactory>::Instance();
  mSerializer = mWriter;
}

void BinarySerializer::SetupReader(IFactory& factory, Shared::ByteArray* data) {
  mFactory = &factory;
  mWriteMode = false;
  mReader = &Serializer::Extensions::Pool::DataReaderSingleton<Serializer::TrivialFactory>::Instance();
  mReader->Reset(data, 0);
  mSerializer = mReader;
}

void BinarySerializer::Add(bool& value) { mSerializer->Add(value); }
void BinarySerializer::Add(int32_t& value) { mSerializer->Add(value); }
void BinarySerializer::Add(double& value) { mSerializer->Add(value); }
void BinarySerializer::Add(std::optional<std::string>& value) { mSerializer->Add(value); }

namespace {

template <class T>
std::string ClassName(const T* object) {
  return object ? Shared::TypeNameOfObject(*object) : std::string("null");
}

// The id starts as -1, so a read that leaves it untouched counts as negative. A negative id that
// gets past the assertion finds no maker, and the caller ends in ThrowUnknown.
int32_t ReadId(Serializer::IBinarySerializer& serializer, const char* kind) {
  int32_t id = -1;
  serializer.Add(id);
  DBG::Diagnostics::Assert(id >= 0, "Negative {0} id {1} in stored data", kind, id);
  return id;
}

[[noreturn]] void ThrowUnknown(const char* kind, int32_t id) {
  throw Shared::InvalidDataException(std::string("Unknown ") + kind + " id " + std::to_string(id) + " in stored data");
}

}  // namespace

void BinarySerializer::AddType(IType*& value) {
  if (mWriteMode) {
    // Null and unregistered classes both give -1, which is asserted here and refused when read.
    int32_t id = value ? mFactory->FindTypeId(typeid(*value)) : -1;
    DBG::Diagnostics::Assert(id >= 0, "Type {0} has no stored id", value ? value->ToString() : std::string("null"));
    mSerializer->Add(id);
    if (value) value->Serialize(*this);
    return;
  }
  const int32_t id = ReadId(*mSerializer, "type");
  IType* type = mFactory->ConstructType(id);
  if (!type) ThrowUnknown("type", id);
  value = type;
  type->Serialize(*this);
}

void BinarySerializer::AddValue(Ref<IValue>& value) {
  if (mWriteMode) {
    const IValue* object = value.Get();
    int32_t id = object ? mFactory->FindValueId(typeid(*object)) : -1;
    DBG::Diagnostics::Assert(id >= 0, "Value class {0} has no stored id", ClassName(value.Get()));
    mSerializer->Add(id);
    if (value) value->Serialize(*this);
    return;
  }
  const int32_t id = ReadId(*mSerializer, "value");
  Ref<IValue> made = mFactory->ConstructValue(id);
  if (!made) ThrowUnknown("value", id);
  // A constant's value is one level; each array around it one more.
  if (mValueDepth > Core::ArrayValue::MaxStoredDepth) {
    throw Shared::InvalidDataException("Stored values nest deeper than " +
                                       std::to_string(Core::ArrayValue::MaxStoredDepth) + " levels");
  }
  ++mValueDepth;
  made->Serialize(*this);
  // Not reached when Serialize throws, so a reader that has thrown must not be used again.
  --mValueDepth;
  // The caller's reference changes only after the whole value has been read.
  value = std::move(made);
}

void BinarySerializer::AddToken(Ref<IRunTimeToken>& value) {
  if (mWriteMode) {
    const IRunTimeToken* object = value.Get();
    int32_t id = object ? mFactory->FindTokenId(typeid(*object)) : -1;
    DBG::Diagnostics::Assert(id >= 0, "Token class {0} has no stored id", ClassName(value.Get()));
    mSerializer->Add(id);
    if (value) value->Serialize(*this);
    return;
  }
  const int32_t id = ReadId(*mSerializer, "token");
  Ref<IRunTimeToken> made = mFactory->ConstructToken(id);
  if (!made) ThrowUnknown("token", id);
  made->Serialize(*this);
  value = std::move(made);
  // Counted after the token's own fields, so that a token asking TokensBefore while it reads does
  // not count itself: the third token gets 2.
  ++mTokensDone;
}

Shared::ByteArray* BinarySerializer::Data() {
  if (!mWriteMode) {
    DBG::Diagnostics::Assert(false, "A reader has no data to give");
    return nullptr;
  }
  return mWriter->GetByteData();
}

int64_t BinarySerializer::BytesLeft() const {
  // Writing has no end of data to run into, so it reports the largest number and a limit check
  // shared with reading passes.
  return mWriteMode || !mReader ? std::numeric_limits<int64_t>::max() : int64_t(mReader->Reader.Remaining());
}

int32_t BinarySerializer::TokensBefore() const {
  return mWriteMode ? std::numeric_limits<int32_t>::max() : mTokensDone;
}

std::unique_ptr<BinarySerializer> NewWriter(IFactory& factory) {
  auto serializer = std::make_unique<BinarySerializer>();
  serializer->SetupWriter(factory);
  return serializer;
}

std::unique_ptr<BinarySerializer> NewReader(IFactory& factory, Shared::ByteArray* data) {
  auto serializer = std::make_unique<BinarySerializer>();
  serializer->SetupReader(factory, data);
  return serializer;
}

}  // namespace Quill::Serialization

namespace Quill::Serialization {
// The members of SubFactory are defined in this source file, but inline code in the header, such
// as RegisterToken, calls them from other units. These instantiations give the linker the
// definitions.
template class BaseFactory::SubFactory<Core::IType*>;
template class BaseFactory::SubFactory<Core::Ref<Core::IValue>>;
template class BaseFactory::SubFactory<Core::Ref<Core::IRunTimeToken>>;
}  // namespace Quill::Serialization
