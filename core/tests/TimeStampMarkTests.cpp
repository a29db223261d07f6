// The time-stamp mark: written in front of what a buffer holds, read back
// to the same time; a wrong type id or a missing time is a usage error; the
// holder forms give back the reference they take.

#include <gtest/gtest.h>

#include <string>

#include "core/Exceptions.h"
#include "core/buffer/MemoryBuffer.h"
#include "core/buffer/MemoryBufferHolders.h"
#include "core/buffer/MemoryBufferPools.h"
#include "core/buffer/TimeStampMark.h"
#include "core/time/DateTime.h"

namespace {

using Shared::DateTime;
using Shared::DateTimeKind;
using Shared::Buffer::BufferElementType;
using Shared::Buffer::ConcurrentUsageMemoryBufferPool;
using Shared::Buffer::MemoryBuffer;
using Shared::Buffer::MemoryBufferAsHolder;
using Shared::Buffer::MemoryBufferPoolExt;
using Shared::Buffer::TimeStampMark;

TEST(TimeStampMark, GoesInFrontAndReadsBackTheSameTime) {
  MemoryBuffer buffer;
  buffer.PushInt32(77, false);
  // The low digits of the tick count are not zero, so rounding to a coarser unit on the way
  // through the buffer would show.
  const DateTime when(638000000000001234LL, DateTimeKind::Utc);
  TimeStampMark::Write(buffer, 9, when);
  // Three elements: the type byte, the time and the payload that was there before.
  ASSERT_EQ(buffer.Count(), 3);
  const DateTime read = TimeStampMark::Read(buffer, 9);
  EXPECT_EQ(read, when);
  // The kind is checked on its own, so that the test does not depend on equality covering it.
  EXPECT_EQ(read.Kind(), DateTimeKind::Utc);
  ASSERT_EQ(buffer.Count(), 1) << "nothing else was popped";
  int32_t payload = 0;
  EXPECT_TRUE(buffer.PopFirst().AsInt32(payload));
  EXPECT_EQ(payload, 77);
}

TEST(TimeStampMark, UsageErrors) {
  // Text (1) is expected when the first element is not the wanted type byte, which includes an
  // empty buffer; text (2) when the byte matches but no time follows it.
  struct Case {
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*fill)(MemoryBuffer&);
    const char* text;
  };
  const Case cases[] = {
      {"other type id", [](MemoryBuffer& b) { TimeStampMark::Write(b, 4, DateTime::FromBinary(5)); },
       "Wrong TimeStampMark usage (1)"},
      {"no byte first", [](MemoryBuffer& b) { b.PushInt32(9, false); }, "Wrong TimeStampMark usage (1)"},
      {"empty buffer", [](MemoryBuffer&) {}, "Wrong TimeStampMark usage (1)"},
      {"no time after the byte",
       [](MemoryBuffer& b) {
         // Pushes append at the back: the byte is popped first and matches, then the int stands
         // where the time is expected.
         b.PushByte(9, false);
         b.PushInt32(1, false);
       },
       "Wrong TimeStampMark usage (2)"},
      {"nothing after the byte", [](MemoryBuffer& b) { b.PushByte(9, false); }, "Wrong TimeStampMark usage (2)"},
  };
  for (const Case& c : cases) {
    // A new buffer for each case, so nothing left by a failed Read reaches the next one.
    MemoryBuffer buffer;
    c.fill(buffer);
    try {
      TimeStampMark::Read(buffer, 9);
      // Reached only when Read does not throw; an exception of another type passes the catch below
      // and fails the test.
      ADD_FAILURE() << c.name;
    } catch (const Shared::InvalidOperationException& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << c.name;
    }
  }
}

TEST(TimeStampMark, TheHolderFormsKeepTheCallersReferenceOnly) {
  auto* holder = MemoryBufferPoolExt::Allocate(ConcurrentUsageMemoryBufferPool::Instance());
  // The reference count is read through the concrete class, so the cast has to succeed before the
  // checks below.
  auto* self = dynamic_cast<MemoryBufferAsHolder*>(holder);
  ASSERT_NE(self, nullptr);
  const DateTime before = DateTime::UtcNow();
  TimeStampMark::Write(*holder, 3);
  // Write has given back the reference it took, which leaves the one this test holds.
  EXPECT_EQ(self->RefCount(), 1);
  EXPECT_THROW(TimeStampMark::Read(*holder, 4), Shared::InvalidOperationException);
  EXPECT_EQ(self->RefCount(), 1) << "disposed on error too";
  // Drops whatever the failed Read left, so that the count of 0 at the end speaks for the second
  // mark alone.
  holder->ShowBufferUnsafe()->Clear();
  TimeStampMark::Write(*holder, 3);
  const DateTime read = TimeStampMark::Read(*holder, 3);
  const DateTime after = DateTime::UtcNow();
  // A time of now from the precise clock (a second of slack between clocks).
  EXPECT_GE(read.Ticks(), before.Ticks() - 10000000);
  EXPECT_LE(read.Ticks(), after.Ticks() + 10000000);
  EXPECT_EQ(holder->ShowBufferUnsafe()->Count(), 0);
  // Gives back the test's own reference, the one counted as 1 above.
  holder->Release();
}

}  // namespace
