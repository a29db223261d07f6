#include "formula/cache/ExpressionPool.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "core/bytes/ByteArrayEqualityComparer.h"
#include "formula/core/Operands.h"
#include "formula/tests/FormulaTestSupport.h"
#include "testing/LogCapture.h"

namespace {

using SharedCode::Shared::ByteArrayEqualityComparer;
using SharedCode::Shared::ExpressionPool;
using Shared::ByteArray;

// A new source with one reference (the caller's) over `bytes`.
ByteArray* Source(const std::vector<uint8_t>& bytes) {
  return ByteArray::Allocate(bytes, 0, static_cast<int32_t>(bytes.size()));
}

// The stored form of an expression holding the one integer constant `value`.
std::vector<uint8_t> StoredConstant(int32_t value) {
  Quill::Core::Expression expression(std::nullopt,
                                     {Quill::Core::Decl::NewConstant(Quill::Core::Values::Int(value))});
  return FormulaTest::Store(expression);
}

TEST(ExpressionPool, OneBuildPerContentAndThreadAndOneReferenceTakenPerCall) {
  const std::vector<uint8_t> stored = FormulaTest::Store(*FormulaTest::Build("1 + 2"));
  ASSERT_FALSE(stored.empty());
  const size_t before = ExpressionPool::CachedCount();

  ByteArray* source = Source(stored);
  source->AddRef();  // the test keeps one to watch the count
  Quill::Core::IExpression* first = ExpressionPool::GetExpression(source);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(source->RefCount(), 1);  // the miss released the one it took over
  source->AddRef();
  Quill::Core::IExpression* second =
      ExpressionPool::GetExpression(ByteArrayEqualityComparer::CalcHashCode(source), source);
  EXPECT_EQ(second, first);
  EXPECT_EQ(source->RefCount(), 1);  // and so did the hit
  // An equal copy of the bytes finds the same expression.
  EXPECT_EQ(ExpressionPool::GetExpression(Source(stored)), first);
  EXPECT_EQ(ExpressionPool::CachedCount(), before + 1);
  EXPECT_EQ(FormulaTest::Describe(FormulaTest::Evaluate(*first)), "Int:3");
  source->Release();

  // Another thread builds its own.
  Quill::Core::IExpression* other = nullptr;
  std::thread([&] { other = ExpressionPool::GetExpression(Source(stored)); }).join();
  EXPECT_NE(other, nullptr);
  EXPECT_NE(other, first);
}

TEST(ExpressionPool, CollidingSourcesGetEntriesOfTheirOwn) {
  // 8000 is 40 1F 00 00 and 65 is 41 00 00 00: one more in a byte and 31
  // fewer in the next leaves h * 31 + b unchanged.
  const std::vector<uint8_t> a = StoredConstant(8000);
  const std::vector<uint8_t> b = StoredConstant(65);
  ASSERT_EQ(ByteArrayEqualityComparer::CalcHashCode(a.data(), a.size()),
            ByteArrayEqualityComparer::CalcHashCode(b.data(), b.size()));
  ASSERT_NE(a, b);
  Quill::Core::IExpression* first = ExpressionPool::GetExpression(Source(a));
  Quill::Core::IExpression* second = ExpressionPool::GetExpression(Source(b));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(FormulaTest::Describe(FormulaTest::Evaluate(*first)), "Int:8000");
  EXPECT_EQ(FormulaTest::Describe(FormulaTest::Evaluate(*second)), "Int:65");
  EXPECT_EQ(ExpressionPool::GetExpression(Source(a)), first);
  EXPECT_EQ(ExpressionPool::GetExpression(Source(b)), second);
}

TEST(ExpressionPool, AFailedReadGivesNothingAndIsNotCached) {
  Testing::LogCapture log;
  const size_t before = ExpressionPool::CachedCount();
  const std::vector<uint8_t> garbage = {0xFF, 0x01, 0x02};
  ByteArray* source = Source(garbage);
  source->AddRef();
  EXPECT_EQ(ExpressionPool::GetExpression(source), nullptr);
  EXPECT_EQ(source->RefCount(), 1);
  source->AddRef();
  EXPECT_EQ(ExpressionPool::GetExpression(source), nullptr);
  source->Release();
  EXPECT_EQ(ExpressionPool::CachedCount(), before);
  EXPECT_EQ(log.Count(), 2u);  // each request reports the bad bytes
  EXPECT_EQ(ExpressionPool::GetExpression(nullptr), nullptr);
}

}  // namespace
