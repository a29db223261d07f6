// The unions the build generates from tests/unions/*.union.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "generated/unions/PackedFlags.h"
#include "generated/unions/TestShape.h"
#include "generated/unions/WireValue.h"
#include "serializer/tests/SerializerTestSupport.h"

using namespace Shared::Union;
using namespace SerializerTest;
using namespace UnionTest;
using SerializerTest::Generated::TestShape;
using SerializerTest::Generated::WireValue;
using Tag = WireValue::WireValueType;

namespace {

// Takes the model by non-const reference because the same Serialize method also reads into it.
template <class M>
std::string WriteHex(M& model) {
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  EXPECT_TRUE(writer.Add(model));
  return Hex(writer.ToArray());
}

// Turns the expected exception into its text so that tests can compare messages. Another exception
// type is not caught and fails the test, and a call that does not throw gives a text that matches
// no expected message.
std::string MessageOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Shared::InvalidOperationException& e) {
    return e.what();
  }
  return "(no error)";
}

// The numbers are part of the wire format, as the tag is written as one byte, so inserting or
// reordering members would change the meaning of stored data. 0 is kept for a union with nothing
// selected.
TEST(GeneratedUnionTest, TagsNumberTheMembersInDeclarationOrder) {
  EXPECT_EQ(int(Tag::Unknown), 0);
  EXPECT_EQ(int(Tag::Int), 1);
  EXPECT_EQ(int(Tag::Double), 2);
  EXPECT_EQ(int(Tag::Short), 3);
  EXPECT_EQ(int(Tag::Long), 4);
  EXPECT_EQ(int(Tag::Text), 5);
  EXPECT_EQ(int(Tag::Flag), 6);
  static_assert(std::is_same_v<std::underlying_type_t<Tag>, uint8_t>);
  static_assert(Serializer::ValueModel<WireValue>, "a union of value records is a value model");
  EXPECT_EQ(WireValue().Type(), Tag::Unknown);
  EXPECT_EQ(WireValue::TagName(Tag::Long), "Long");
  // A number without a member has no name, so its decimal form is used instead.
  EXPECT_EQ(WireValue::TagName(Tag(9)), "9");
}

TEST(GeneratedUnionTest, TheFormIsTheTagThenTheSelectedMember) {
  struct Case {
    const char* name;
    std::function<void(WireValue&)> set;
    const char* hex;
  };
  Bytes23 shortBlock{};
  // One used byte in a block with room for seven. The form is always the full eight bytes: 02 for
  // the used length plus one, AB, and six zeros as padding.
  shortBlock.Add(0xAB);
  Bytes71 longBlock{};
  for (int i = 0; i < 8; ++i) longBlock.Add(uint8_t(i));
  const Case cases[] = {
      {"int", [](WireValue& u) { u.SetInt(Int(5)); }, "01 05 00 00 00"},
      {"double", [](WireValue& u) { u.SetDouble(Double(1.0)); }, "02 00 00 00 00 00 00 F0 3F"},
      {"short block", [&](WireValue& u) { u.SetShort(shortBlock); }, "03 02 AB 00 00 00 00 00 00"},
      {"long block", [&](WireValue& u) { u.SetLong(longBlock); },
       "04 09 00 01 02 03 04 05 06 07 00 00 00 00 00 00 00"},
      {"text", [](WireValue& u) { u.SetText(StringStruct<Bytes23>("hi")); }, "05 03 68 69 00 00 00 00 00"},
      {"flag", [](WireValue& u) { u.SetFlag(Bool(true)); }, "06 01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WireValue u;
    c.set(u);
    const std::string hex = WriteHex(u);
    EXPECT_EQ(hex, c.hex);
    WireValue back;
    // Starts from another member and value, so the read must replace the tag as well as the
    // content.
    back.SetInt(Int(77));
    BytesReader<> reader(Bytes(hex));
    ASSERT_TRUE(reader->Add(back));
    EXPECT_TRUE(reader->IsEndOfBuffer());
    EXPECT_EQ(back.Type(), u.Type());
    EXPECT_EQ(WriteHex(back), hex);
  }
}

// Reading a member that is not selected raises an exception naming the tag that is set, not the
// one that was asked for. Each setter changes the tag together with the value.
TEST(GeneratedUnionTest, MemberPropertiesCheckTheTag) {
  WireValue u;
  EXPECT_EQ(MessageOf([&] { (void)u.Int(); }), "Unexpected union type: Unknown");
  u.SetText(StringStruct<Bytes23>("abc"));
  EXPECT_EQ(u.Type(), Tag::Text);
  EXPECT_EQ(u.Text().ToString(), "abc");
  EXPECT_EQ(MessageOf([&] { (void)u.Int(); }), "Unexpected union type: Text");
  EXPECT_EQ(MessageOf([&] { (void)u.Flag(); }), "Unexpected union type: Text");
  u.SetFlag(Bool(true));
  EXPECT_EQ(u.Type(), Tag::Flag);
  EXPECT_TRUE(u.Flag().Value());
  EXPECT_EQ(MessageOf([&] { (void)u.Text(); }), "Unexpected union type: Flag");
}

TEST(GeneratedUnionTest, ATagThatNamesNoMemberFailsTheReadAndTheWrite) {
  // Covers the reserved 0, the first number past the last member (6), and the largest byte. The
  // bytes after FF must not be taken for a member.
  for (const char* hex : {"00", "07 01", "FF 01 02 03 04"}) {
    SCOPED_TRACE(hex);
    WireValue u;
    BytesReader<> reader(Bytes(hex));
    EXPECT_THROW(reader->Add(u), Shared::InvalidOperationException);
  }
  // The wrong-member message names an unknown tag by its number.
  WireValue read;
  BytesReader<> reader(Bytes("09"));
  EXPECT_THROW(reader->Add(read), Shared::InvalidOperationException);
  // The failed read has already stored the tag, so the union is left with 9 and no usable member.
  EXPECT_EQ(MessageOf([&] { (void)read.Int(); }), "Unexpected union type: 9");
  WireValue unknown;
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  EXPECT_THROW(writer.Add(unknown), Shared::InvalidOperationException);
  // A member cut short fails as the member would.
  WireValue cut;
  // The tag selects the integer, which needs four bytes and finds two.
  BytesReader<> truncated(Bytes("01 05 00"));
  EXPECT_THROW(truncated->Add(cut), Shared::IndexOutOfRangeException);
}

TEST(GeneratedUnionTest, TheElementBufferCarriesTheSameForm) {
  ElementBuffer buffer;
  WireValue u;
  u.SetDouble(Double(-0.5));
  ASSERT_TRUE(buffer.Writer.Add(u));
  // The two elements are the tag and the number.
  EXPECT_EQ(buffer.Elements().size(), 2u);
  WireValue back;
  ASSERT_TRUE(buffer.Reader.Add(back));
  EXPECT_EQ(back.Double().Value(), -0.5);
}

TEST(GeneratedUnionTest, InterfacePropertiesAndMethodsGoToTheSelectedMember) {
  // The journal is shared between tests, so each one that compares it has to clear it first.
  ShapeJournal().clear();
  TestShape shape;
  UnionTest::Circle circle;
  circle.radius = 2;
  shape.SetCircle(circle);
  // Refers to the union itself and not to the circle inside, so the same reference keeps working
  // after another member is selected below.
  UnionTest::IShape& asInterface = shape;
  EXPECT_EQ(asInterface.Area(), 12.0f);
  asInterface.SetId(7);
  EXPECT_EQ(shape.Circle().id, 7);
  EXPECT_EQ(asInterface.Id(), 7);
  asInterface.Scale(2);
  EXPECT_EQ(shape.Circle().radius, 4.0f);
  EXPECT_TRUE(asInterface.Contains(1, 1));
  float radius = 0;
  EXPECT_TRUE(asInterface.TryGetRadius(radius));
  EXPECT_EQ(radius, 4.0f);
  // Compares addresses: the label is returned by reference to the selected member's own field, not
  // as a copy.
  EXPECT_EQ(&asInterface.Label(), &shape.Circle().label);
  EXPECT_EQ(shape.ToString(), "Circle(4)");

  UnionTest::Rect rect;
  rect.width = 2;
  rect.height = 3;
  shape.SetAxisAlignedRect(rect);
  EXPECT_EQ(shape.Type(), TestShape::TestShapeType::AxisAlignedRect);
  EXPECT_EQ(asInterface.Area(), 6.0f);
  EXPECT_FALSE(asInterface.Contains(-1, 0));
  EXPECT_FALSE(asInterface.TryGetRadius(radius));
  // The failed call still writes its output, replacing the 4 left from the circle.
  EXPECT_EQ(radius, 0.0f);
  EXPECT_EQ(asInterface.Label(), "rect");
  EXPECT_EQ(shape.ToString(), "Rect(2x3)");
  asInterface.Scale(0.5f);
  EXPECT_EQ(shape.AxisAlignedRect().width, 1.0f);
  EXPECT_EQ(MessageOf([&] { (void)shape.Circle(); }), "Unexpected union type: AxisAlignedRect");

  // Before lines run before the dispatch, after lines behind it (seeing the
  // result).
  EXPECT_EQ(ShapeJournal(), (std::vector<std::string>{"before Scale Circle", "after Scale", "inside", "outside",
                                                      "before Scale AxisAlignedRect", "after Scale"}));
}

TEST(GeneratedUnionTest, DispatchOnUnknownFailsWithoutAMessageAndSkipsTheAfterLines) {
  ShapeJournal().clear();
  TestShape shape;
  // Takes the default text from the exception type itself, so the test does not depend on its
  // wording.
  const std::string plain = Shared::InvalidOperationException().what();
  UnionTest::IShape& s = shape;
  float radius = 0;
  EXPECT_EQ(MessageOf([&] { (void)s.Area(); }), plain);
  EXPECT_EQ(MessageOf([&] { s.SetId(1); }), plain);
  EXPECT_EQ(MessageOf([&] { s.Scale(1); }), plain);
  EXPECT_EQ(MessageOf([&] { (void)s.Contains(0, 0); }), plain);
  EXPECT_EQ(MessageOf([&] { (void)s.TryGetRadius(radius); }), plain);
  EXPECT_EQ(MessageOf([&] { (void)s.Label(); }), plain);
  EXPECT_EQ(MessageOf([&] { (void)shape.ToString(); }), plain);
  // Only the entry written before the dispatch is there. The exception leaves Scale and Contains
  // before their later lines can run.
  EXPECT_EQ(ShapeJournal(), (std::vector<std::string>{"before Scale Unknown"}));
}

TEST(GeneratedUnionTest, MergedStorageSharesTheBytesBehindTheTag) {
  static_assert(sizeof(PackedFlags) == 1 + sizeof(UnionTest::Rgb), "one tag byte plus the largest member");
  static_assert(std::is_trivially_copyable_v<PackedFlags> && std::is_standard_layout_v<PackedFlags>);
  PackedFlags u;
  EXPECT_EQ(u.Type(), PackedFlags::PackedFlagsType::Unknown);
  // Gives a member's distance in bytes from the start of the union. The member must be selected
  // first, since its accessor checks the tag before returning a reference.
  const auto offset = [&u](const void* member) {
    return static_cast<const char*>(member) - reinterpret_cast<const char*>(&u);
  };
  u.SetB(Byte(0x11));
  EXPECT_EQ(offset(&u.B()), 1);
  u.SetLag(Bool(true));
  EXPECT_EQ(offset(&u.Lag()), 1);
  u.SetThec(UnionTest::Rgb{1, 2, 3});
  EXPECT_EQ(offset(&u.Thec()), 1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&u)[0], 3);  // the tag at offset 0
  EXPECT_EQ(WriteHex(u), "03 01 02 03");
  PackedFlags back;
  // Tag 2 selects Lag, and the 01 behind it is the value true.
  BytesReader<> reader(Bytes("02 01"));
  ASSERT_TRUE(reader->Add(back));
  EXPECT_TRUE(back.Lag().Value());
  EXPECT_EQ(MessageOf([&] { (void)back.B(); }), "Unexpected union type: Lag");
}

}  // namespace
