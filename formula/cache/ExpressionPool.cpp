#include "formula/cache/ExpressionPool.h"

#include "core/bytes/ByteArrayEqualityComparer.h"
#include "core/refcount/RefCounting.h"
#include "formula/serialization/Serialization.h"

namespace SharedCode::Shared {

Quill::Core::IExpression* ExpressionPool::GetExpression(::Shared::ByteArray* expressionSource) {
  return GetExpression(ByteArrayEqualityComparer::CalcHashCode(expressionSource), expressionSource);
}

Quill::Core::IExpression* ExpressionPool::GetExpression(int32_t hash, ::Shared::ByteArray* expressionSource) {
  return Instance().GetExpressionInternal(hash, expressionSource);
}

size_t ExpressionPool::CachedCount() { return Instance().mCount; }

Quill::Core::IExpression* ExpressionPool::GetExpressionInternal(int32_t hash, ::Shared::ByteArray* expressionSource) {
  // The caller's reference goes however the lookup ends.
  ::Shared::ScopedRelease<::Shared::ByteArray> release(expressionSource);
  if (expressionSource == nullptr) return nullptr;
  const uint8_t* bytes = expressionSource->Data().data();
  const size_t count = static_cast<size_t>(expressionSource->Length());
  std::vector<Entry>& entries = mExpressions[hash];
  for (const Entry& entry : entries) {
    if (ByteArrayEqualityComparer::SameBytes(entry.mBytes.data(), entry.mBytes.size(), bytes, count))
      return entry.mExpression.get();
  }
  // The factory takes over a reference of its own.
  std::unique_ptr<Quill::Core::IExpression> built =
      Quill::Serialization::BaseFactory::Instance().ExprDeserialize(expressionSource->AddRef());
  // A source that holds no formula is not remembered: it is logged again when
  // asked for again.
  if (!built) {
    if (entries.empty()) mExpressions.erase(hash);
    return nullptr;
  }
  Entry entry;
  entry.mBytes.assign(bytes, bytes + count);
  entry.mExpression = std::move(built);
  entries.push_back(std::move(entry));
  ++mCount;
  return entries.back().mExpression.get();
}

}  // namespace SharedCode::Shared
