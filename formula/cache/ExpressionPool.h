#pragma once

// A per-thread cache of compiled formulas: the stored bytes of a formula that
// many descriptions or scenario functions carry are read once per thread.
// Entries live as long as the thread's instance and are shared by every user
// on that thread.

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/bytes/ByteArray.h"
#include "core/threading/ThreadSingleton.h"
#include "formula/core/Expression.h"

namespace SharedCode::Shared {

class ExpressionPool final : public ::Shared::ThreadSingleton<ExpressionPool> {
 public:
  // The expression stored in `expressionSource`, read on this thread's first
  // request for those bytes; null when they hold no formula. Takes over one
  // reference of the source and releases it before returning, on a hit as on
  // a miss. The expression belongs to the pool.
  static Quill::Core::IExpression* GetExpression(::Shared::ByteArray* expressionSource);
  // The same with the content hash the caller computed beforehand
  // (ByteArrayEqualityComparer::CalcHashCode of the same bytes).
  static Quill::Core::IExpression* GetExpression(int32_t hash, ::Shared::ByteArray* expressionSource);

  // Expressions held for the calling thread.
  static size_t CachedCount();

 private:
  struct Entry {
    std::vector<uint8_t> mBytes;
    std::unique_ptr<Quill::Core::IExpression> mExpression;
  };

  Quill::Core::IExpression* GetExpressionInternal(int32_t hash, ::Shared::ByteArray* expressionSource);

  // By content hash; sources whose bytes collide get entries of their own,
  // told apart by their bytes.
  std::unordered_map<int32_t, std::vector<Entry>> mExpressions;
  size_t mCount = 0;
};

}  // namespace SharedCode::Shared
