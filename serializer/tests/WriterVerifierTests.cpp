/*
 * Checks the writer that compares its output with a reference while it writes. A Record is first
 * serialized plainly to get the reference, then written again, often with changed fields, through
 * DataWriterWithVerifier. A difference does not stop the write: it is logged unless logging is
 * off, the first one is kept with its position, and a counter goes on. Running past the end of the
 * reference does raise an exception. LogCapture collects the messages, so it has to exist before
 * the write under test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "serializer/tools/ManagedWriterVerifier.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "testing/serializer/TestModels.h"

using namespace Serializer;
using namespace SerializerTest;

namespace {

// The order in Serialize fixes the byte positions the tests rely on. With Sample's values a is at
// 0, b at 4, the name's prefix at 8 and its units from 9, f at 17, flag at 21, the blob's prefix
// at 22 and its six bytes from 23, 29 bytes in all. Reordering fields or changing the name's
// length moves the expected positions.
struct Record {
  int32_t a = 0;
  int32_t b = 0;
  std::string name;
  float f = 0;
  bool flag = false;
  std::vector<uint8_t> blob;
  bool Serialize(IBinarySerializer& s) {
    s.Add(a);
    s.Add(b);
    s.Add(name);
    s.Add(f);
    s.Add(flag);
    s.Add(blob);
    return true;
  }
};

// Takes a copy because Serialize is not const; callers can then pass a temporary.
std::vector<uint8_t> Plain(Record r) {
  DataWriter writer(TrivialFactory::Instance());
  writer.Add(r);
  return writer.ToArray();
}

// Returns what the writer produced, not the reference. Add is expected to return true even when
// values differ, so differences have to be looked up in the log.
std::vector<uint8_t> Verified(Record r, const std::vector<uint8_t>& reference) {
  ManagedWriterVerifier verifier(reference);
  DataWriterWithVerifier writer(TrivialFactory::Instance(), verifier);
  EXPECT_TRUE(writer.Add(r));
  return writer.ToArray();
}

Record Sample() {
  Record r;
  r.a = 1;
  r.b = 2;
  r.name = "name";
  // Negative zero has other bits than 0.0f but compares equal to it, which the float test depends
  // on.
  r.f = -0.0f;
  r.flag = true;
  r.blob = {1, 2, 3, 4, 5, 6};
  return r;
}

}  // namespace

TEST(WriterVerifierTest, SameWriteLogsNothingAndWritesTheSameBytes) {
  LogCapture log;
  const auto reference = Plain(Sample());
  EXPECT_EQ(Verified(Sample(), reference), reference);
  EXPECT_TRUE(log.Lines().empty());
}

TEST(WriterVerifierTest, ReportsEachDifferenceWhereItIs) {
  LogCapture log;
  Record changed = Sample();
  changed.a = 7;
  changed.flag = false;
  const auto reference = Plain(Sample());
  // The output holds the changed values: the verifier compares but does not correct.
  EXPECT_EQ(Verified(changed, reference), Plain(changed));
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Verify Error: wrong int value", "Verify Error: wrong bool value"}));
}

// Every value kind the writer records is compared, a boolean too, and the
// first difference keeps both values; a recorded boolean byte other than 0
// or 1 matches neither.
TEST(WriterVerifierTest, BooleansAreComparedAndTheFirstDifferenceKeepsBothValues) {
  LogCapture log;
  Record flipped = Sample();
  flipped.flag = false;
  const auto reference = Plain(Sample());
  ManagedWriterVerifier verifier(reference);
  verifier.SetLogging(false);
  DataWriterWithVerifier writer(TrivialFactory::Instance(), verifier);
  EXPECT_TRUE(writer.Add(flipped));
  ASSERT_TRUE(verifier.FirstMismatch().has_value());
  EXPECT_EQ(verifier.FirstMismatch()->Text, "Verify Error: wrong bool value");
  EXPECT_EQ(verifier.FirstMismatch()->Recorded, "true");
  EXPECT_EQ(verifier.FirstMismatch()->Written, "false");
  // a, b (4 bytes each), "name" (a length byte of 5, then 4 UTF-16 units), f: the flag at 21.
  EXPECT_EQ(verifier.FirstMismatch()->Position, 21);

  std::vector<uint8_t> two = reference;
  // Replaces the recorded flag, which was 1, at the position worked out above.
  two[21] = 2;
  ManagedWriterVerifier odd(two);
  odd.SetLogging(false);
  DataWriterWithVerifier oddWriter(TrivialFactory::Instance(), odd);
  // Dereferencing the unique_ptr gives a modifiable record without a named variable; it lives
  // until the end of this statement.
  EXPECT_TRUE(oddWriter.Add(*std::make_unique<Record>(Sample())));
  ASSERT_TRUE(odd.FirstMismatch().has_value());
  EXPECT_EQ(odd.FirstMismatch()->Recorded, "byte 2");

  Record other = Sample();
  other.f = 2.5f;
  ManagedWriterVerifier floats(reference);
  floats.SetLogging(false);
  DataWriterWithVerifier floatWriter(TrivialFactory::Instance(), floats);
  EXPECT_TRUE(floatWriter.Add(other));
  ASSERT_TRUE(floats.FirstMismatch().has_value());
  EXPECT_EQ(floats.FirstMismatch()->Recorded, "-0");
  EXPECT_EQ(floats.FirstMismatch()->Written, "2.5");
  // A value wider than a byte keeps where it starts too: f at 17.
  EXPECT_EQ(floats.FirstMismatch()->Position, 17);
  EXPECT_TRUE(log.Lines().empty());
}

// Field names reach the marks attached to a serializer, each where the
// writer stands; without marks naming a field does nothing.
TEST(WriterVerifierTest, FieldNamesReachTheAttachedMarksAtTheirBytes) {
  // Stores the writer's size at the moment a field is named, which is where the next value will
  // start. It keeps a reference, so the writer must outlive it.
  struct Marks final : IFieldMarks {
    explicit Marks(DataWriter& w) : writer(w) {}
    void Field(const char* name) override { seen.emplace_back(name, writer.ByteSize()); }
    DataWriter& writer;
    std::vector<std::pair<std::string, int32_t>> seen;
  };
  DataWriter writer(TrivialFactory::Instance());
  int32_t value = 3;
  bool flag = true;
  writer.Field("Before");
  Marks marks(writer);
  writer.SetFieldMarks(&marks);
  writer.Field("Value");
  writer.Add(value);
  writer.Field("Flag");
  writer.Add(flag);
  // Detached again, so the last name is not recorded.
  writer.SetFieldMarks(nullptr);
  writer.Field("After");
  // Value starts at 0, and Flag at 4 because the int32 before it took four bytes.
  EXPECT_EQ(marks.seen, (std::vector<std::pair<std::string, int32_t>>{{"Value", 0}, {"Flag", 4}}));
}

TEST(WriterVerifierTest, FloatsCompareAsNumbers) {
  LogCapture log;
  Record positiveZero = Sample();
  positiveZero.f = 0.0f;
  // The bytes differ in the sign bit, yet nothing is logged since 0.0f == -0.0f.
  Verified(positiveZero, Plain(Sample()));
  EXPECT_TRUE(log.Lines().empty());
  Record nan = Sample();
  nan.f = std::numeric_limits<float>::quiet_NaN();
  // Here the reference comes from the same record, but NaN never equals NaN, so a difference is
  // reported anyway.
  Verified(nan, Plain(nan));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Verify Error: wrong float value"});
}

TEST(WriterVerifierTest, ByteArraysReportTheFirstDifferingIndexOnly) {
  LogCapture log;
  Record changed = Sample();
  changed.blob[3] = 0;
  changed.blob[5] = 0;
  Verified(changed, Plain(Sample()));
  // One differing array gives two lines, a general one and one with the index. The comparison
  // stops at index 3, so the change at 5 is not mentioned.
  EXPECT_EQ(log.Texts(), (std::vector<std::string>{"Verify Error: wrong byte value", "Verify Error: wrong byte[3] value"}));

  log.Clear();
  std::vector<uint8_t> reference(20, 0);
  ManagedWriterVerifier verifier(reference);
  std::vector<uint8_t> source(20, 0);
  source[13] = 1;
  // Compares five bytes starting at source index 10. The message names the index in the source,
  // 13, not the distance 3 from the start of the range.
  EXPECT_FALSE(verifier.Check(source, 10, 5, 0));
  EXPECT_EQ(log.Texts().back(), "Verify Error: wrong byte[13] value");
}

TEST(WriterVerifierTest, WidthsAndSignedness) {
  LogCapture log;
  const std::vector<uint8_t> reference = {0xFF, 0x34, 0x12, 0x00};
  ManagedWriterVerifier verifier(reference);
  EXPECT_TRUE(verifier.Check(uint8_t(0xFF), 0));
  // Bytes 34 12 at position 1 are 0x1234, low byte first.
  EXPECT_TRUE(verifier.Check(int16_t(0x1234), 1));
  EXPECT_FALSE(verifier.Check(char16_t(0x1235), 1));
  EXPECT_EQ(log.Texts(), std::vector<std::string>{"Verify Error: wrong char value"});
  EXPECT_EQ(verifier.DataLength(), 4);

  // The back end checks a signed byte on its bit pattern, an unsigned 16-bit
  // value on its 16 bits.
  log.Clear();
  namespace BS = Serializer::BinarySerializer;
  BS::ManagedWriterWithVerifier<BS::ManagedWriter<DefaultAllocator>> back(BS::ManagedWriter<DefaultAllocator>::Construct(),
                                                                          verifier);
  // -1 has the bit pattern FF and matches position 0; the 16-bit value then matches positions 1
  // and 2, which makes three bytes.
  back.AddSByte(-1);
  back.AddUInt16(0x1234);
  EXPECT_TRUE(log.Lines().empty());
  EXPECT_EQ(back.ByteSize(), 3);
  EXPECT_FALSE(back.CanPackPrimitives());
}

TEST(WriterVerifierTest, WritingPastTheReferenceRaises) {
  LogCapture log;
  Record r = Sample();
  const auto reference = Plain(r);
  // Six bytes hold all of a but just the first two bytes of b, which needs positions 4 to 7.
  const std::vector<uint8_t> shorter(reference.begin(), reference.begin() + 6);
  ManagedWriterVerifier verifier(shorter);
  DataWriterWithVerifier writer(TrivialFactory::Instance(), verifier);
  EXPECT_THROW(writer.Add(r), Shared::IndexOutOfRangeException);
  EXPECT_EQ(writer.ByteSize(), 4);  // the value that does not fit is not written
  // A longer reference is not reported.
  std::vector<uint8_t> longer = reference;
  longer.push_back(0);
  Verified(r, longer);
  EXPECT_TRUE(log.Lines().empty());
  // Without a reference there is nothing to compare with, so even the first byte raises.
  ManagedWriterVerifier none;
  EXPECT_THROW(none.Check(uint8_t(0), 0), Shared::IndexOutOfRangeException);
}

TEST(WriterVerifierTest, ResetComparesFromTheStartAgain) {
  LogCapture log;
  const auto reference = Plain(Sample());
  ManagedWriterVerifier verifier(reference);
  DataWriterWithVerifier writer(TrivialFactory::Instance(), verifier);
  Record r = Sample();
  writer.Add(r);
  // Without the reset the second record would start at byte 29, just past the reference, and
  // raise.
  writer.Reset();
  writer.Add(r);
  EXPECT_TRUE(log.Lines().empty());
}

// A caller that reports the verdict itself (a replay's playback) needs the
// first difference and where it is, not a log line per value.
TEST(WriterVerifierTest, KeepsTheFirstDifferenceWithItsPositionAndCountsAll) {
  LogCapture log;
  Record changed = Sample();
  changed.b = 9;
  changed.f = 1.5f;
  const auto reference = Plain(Sample());
  ManagedWriterVerifier verifier(reference);
  verifier.SetLogging(false);
  DataWriterWithVerifier writer(TrivialFactory::Instance(), verifier);
  EXPECT_TRUE(writer.Add(changed));
  ASSERT_TRUE(verifier.FirstMismatch().has_value());
  EXPECT_EQ(verifier.FirstMismatch()->Text, "Verify Error: wrong int value");
  EXPECT_GT(verifier.FirstMismatch()->Position, 0);
  EXPECT_LT(size_t(verifier.FirstMismatch()->Position), reference.size());
  {
    // The record's first value differs: it stands before b.
    Record first = Sample();
    first.a = 5;
    ManagedWriterVerifier atStart(reference);
    atStart.SetLogging(false);
    DataWriterWithVerifier w(TrivialFactory::Instance(), atStart);
    EXPECT_TRUE(w.Add(first));
    ASSERT_TRUE(atStart.FirstMismatch().has_value());
    // a starts at 0 and b at 4.
    EXPECT_EQ(atStart.FirstMismatch()->Position + 4, verifier.FirstMismatch()->Position) << "a, then b: 4 bytes on";
    EXPECT_EQ(atStart.MismatchCount(), 1);
  }
  // b and f both count, though only b is kept as the first difference.
  EXPECT_EQ(verifier.MismatchCount(), 2);
  EXPECT_TRUE(log.Lines().empty());

  ManagedWriterVerifier same(reference);
  DataWriterWithVerifier again(TrivialFactory::Instance(), same);
  EXPECT_TRUE(again.Add(*std::make_unique<Record>(Sample())));
  EXPECT_FALSE(same.FirstMismatch().has_value());
  EXPECT_EQ(same.MismatchCount(), 0);
}
