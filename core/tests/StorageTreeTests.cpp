/*
 * Pins how typed storage items convert, parse, copy and compare, and how a folder looks up,
 * replaces, removes and merges its children. The two table tests build a fresh item per row and
 * pass the calls through Outcome, which turns a value or an exception into text, so one string
 * column can expect either. FolderOf builds the trees, and NamesOf lists the names of one level.
 * Lookups by name remember the last hit, so the order of calls in the folder tests is part of what
 * they expect. LogCapture gathers the messages of calls that log instead of throwing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "testing/LogCapture.h"

namespace {

using namespace Shared::Storage;
using Testing::LogCapture;

// Renders a result in one textual form so that all conversions fit the same table. Floating values
// go through ToGeneral, which keeps the float and double spellings apart; std::to_string would
// print a fixed six decimals.
template <class T>
std::string Text(T v) {
  // Must come before the integer fallback, where a bool would be printed as 1 or 0. A byte does
  // belong in the fallback: it promotes to int and prints as a number, not as a character.
  if constexpr (std::is_same_v<T, bool>) return v ? "true" : "false";
  else if constexpr (std::is_floating_point_v<T>) return Shared::Numeric::ToGeneral(v);
  else if constexpr (std::is_same_v<T, std::string>) return v;
  else return std::to_string(v);
}

// The value, or the kind of error the call raised.
template <class F>
std::string Outcome(F&& f) {
  // The three kinds caught here are the ones the tables can name; another exception type leaves
  // the function and fails the test.
  try {
    return Text(f());
  } catch (const Shared::OverflowException&) {
    return "overflow";
  } catch (const Shared::FormatException&) {
    return "format";
  } catch (const Shared::InvalidCastException&) {
    return "cast";
  }
}

// The pointers are moved into the folder, not the items copied, so an item the caller also holds
// is the same object inside the folder. The merge and copy tests depend on this when they compare
// pointers.
std::shared_ptr<StorageFolder> FolderOf(std::vector<StorageItemPtr> items, std::string name = "root") {
  auto folder = std::make_shared<StorageFolder>(std::move(name));
  for (auto& item : items) folder->AddItem(std::move(item));
  return folder;
}

std::vector<std::string> NamesOf(const StorageFolder& folder) {
  std::vector<std::string> names;
  // An absent name and an empty name are different states, so the absent one gets a marker of its
  // own in the list.
  for (const StorageItemPtr& item : folder.Items()) names.push_back(item->Name().value_or("<absent>"));
  return names;
}

// Runs nine conversions over one table. The kinds differ in when they throw, when they fall back
// to zero and when they saturate, so a change to a shared conversion routine may move several rows
// at once.
TEST(StorageItemTest, ConversionsOfEveryKind) {
  // One row: a factory and the expected text of each conversion. "overflow", "format" and "cast"
  // stand for the exception that Outcome caught.
  struct Case {
    const char* what;
    // A factory instead of a ready item, so the table holds no live items and a row is built when
    // its turn comes.
    std::function<StorageItemPtr()> make;
    // Booleans are capitalised and bytes become upper-case hex, so 0A FF reads "0AFF". A number
    // takes its short general form, where the kind decides the layout: a float 1e7 gives "1E+07",
    // while a double 3e10 is written out in full. Absent values and folders give an empty text.
    const char* asString;
    // A fraction is rounded to the nearest integer, with halves going to the even one: 2.5 gives
    // 2, 3.5 gives 4 and -2.5 gives -2. NaN and values out of range overflow. Text has to be an
    // integer, so "2.5" is a format error.
    const char* asInt;
    // Rounding comes before the range test: -0.5 becomes 0 and passes, while -2.5 becomes -2 and
    // overflows.
    const char* asUInt;
    // The double 2^63 is one above the signed maximum, so it overflows here and still fits the
    // unsigned column. A byte sequence that is present raises a cast error, although the two
    // 32-bit columns give 0 for it.
    const char* asInt64;
    // The largest value, 18446744073709551615, comes through digit for digit, so it cannot have
    // passed through a double on the way.
    const char* asUInt64;
    // 255.5 rounds to 256 and so overflows, although the value before rounding is less than one
    // above the limit.
    const char* asByte;
    // Too large a double becomes Infinity instead of an overflow. Text that does not parse gives 0
    // instead of a format error, and that includes text with group separators: "1,000.5" gives 0.
    const char* asFloat;
    // Widening a float exposes its binary value: 0.1 stored as a float reads 0.10000000149011612
    // here, though the float column shows 0.1.
    const char* asDouble;
    // The rule depends on the kind. A positive int or uint is true and a negative int overflows.
    // The byte 200, the 64-bit rows and the floating rows are false although they are not zero.
    // Text is true for the words ParseBool knows, so "ON" is true and "42" is not.
    const char* asBool;
  };
  using std::make_shared;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Rows sit at the edges: both signs, ties, limits, NaN, malformed text and absent values.
  // "99999999999x" is malformed and too long at once, and it expects a format error, so the digits
  // are judged before the range.
  const Case cases[] = {
      {"bool true", [] { return make_shared<StorageBool>(true); }, "True", "1", "1", "1", "1", "1", "1", "1", "true"},
      {"bool false", [] { return make_shared<StorageBool>(false); }, "False", "0", "0", "0", "0", "0", "0", "0", "false"},
      {"byte 200", [] { return make_shared<StorageByte>(200); }, "200", "200", "200", "200", "200", "200", "200", "200",
       "false"},
      {"int -1", [] { return make_shared<StorageInt>(-1); }, "-1", "-1", "overflow", "-1", "overflow", "overflow", "-1",
       "-1", "overflow"},
      {"int 300", [] { return make_shared<StorageInt>(300); }, "300", "300", "300", "300", "300", "overflow", "300",
       "300", "true"},
      {"int 2", [] { return make_shared<StorageInt>(2); }, "2", "2", "2", "2", "2", "2", "2", "2", "true"},
      {"uint max", [] { return make_shared<StorageUInt>(4294967295u); }, "4294967295", "overflow", "4294967295",
       "4294967295", "4294967295", "overflow", "4.2949673E+09", "4294967295", "true"},
      {"uint 0", [] { return make_shared<StorageUInt>(0u); }, "0", "0", "0", "0", "0", "0", "0", "0", "false"},
      {"int64 -5e9", [] { return make_shared<StorageInt64>(-5000000000LL); }, "-5000000000", "overflow", "overflow",
       "-5000000000", "overflow", "overflow", "-5E+09", "-5000000000", "false"},
      {"uint64 max", [] { return make_shared<StorageUInt64>(18446744073709551615ull); }, "18446744073709551615",
       "overflow", "overflow", "overflow", "18446744073709551615", "overflow", "1.8446744E+19",
       "1.8446744073709552E+19", "false"},
      {"double 2.5", [] { return make_shared<StorageDouble>(2.5); }, "2.5", "2", "2", "2", "2", "2", "2.5", "2.5",
       "false"},
      {"double 3.5", [] { return make_shared<StorageDouble>(3.5); }, "3.5", "4", "4", "4", "4", "4", "3.5", "3.5",
       "false"},
      {"double -2.5", [] { return make_shared<StorageDouble>(-2.5); }, "-2.5", "-2", "overflow", "-2", "overflow",
       "overflow", "-2.5", "-2.5", "false"},
      {"double -0.5", [] { return make_shared<StorageDouble>(-0.5); }, "-0.5", "0", "0", "0", "0", "0", "-0.5", "-0.5",
       "false"},
      {"double 255.5", [] { return make_shared<StorageDouble>(255.5); }, "255.5", "256", "256", "256", "256",
       "overflow", "255.5", "255.5", "false"},
      {"double 3e10", [] { return make_shared<StorageDouble>(3e10); }, "30000000000", "overflow", "overflow",
       "30000000000", "30000000000", "overflow", "3E+10", "30000000000", "false"},
      {"double 2^63", [] { return make_shared<StorageDouble>(9223372036854775808.0); }, "9.223372036854776E+18",
       "overflow", "overflow", "overflow", "9223372036854775808", "overflow", "9.223372E+18", "9.223372036854776E+18",
       "false"},
      {"double NaN", [nan] { return make_shared<StorageDouble>(nan); }, "NaN", "overflow", "overflow", "overflow",
       "overflow", "overflow", "NaN", "NaN", "false"},
      {"double 1e300", [] { return make_shared<StorageDouble>(1e300); }, "1E+300", "overflow", "overflow", "overflow",
       "overflow", "overflow", "Infinity", "1E+300", "false"},
      {"float 0.1", [] { return make_shared<StorageFloat>(0.1f); }, "0.1", "0", "0", "0", "0", "0", "0.1",
       "0.10000000149011612", "false"},
      {"float 1e7", [] { return make_shared<StorageFloat>(1e7f); }, "1E+07", "10000000", "10000000", "10000000",
       "10000000", "overflow", "1E+07", "10000000", "false"},
      {"str 42", [] { return make_shared<StorageString>("42"); }, "42", "42", "42", "42", "42", "42", "42", "42",
       "false"},
      {"str spaced -7", [] { return make_shared<StorageString>(" -7 "); }, " -7 ", "-7", "overflow", "-7", "overflow",
       "overflow", "-7", "-7", "false"},
      {"str abc", [] { return make_shared<StorageString>("abc"); }, "abc", "format", "format", "format", "format",
       "format", "0", "0", "false"},
      {"str 2.5", [] { return make_shared<StorageString>("2.5"); }, "2.5", "format", "format", "format", "format",
       "format", "2.5", "2.5", "false"},
      {"str grouped", [] { return make_shared<StorageString>("1,000.5"); }, "1,000.5", "format", "format", "format",
       "format", "format", "0", "0", "false"},
      {"str too long", [] { return make_shared<StorageString>("99999999999"); }, "99999999999", "overflow",
       "overflow", "99999999999", "99999999999", "overflow", "1E+11", "99999999999", "false"},
      {"str too long and bad", [] { return make_shared<StorageString>("99999999999x"); }, "99999999999x", "format",
       "format", "format", "format", "format", "0", "0", "false"},
      {"str ON", [] { return make_shared<StorageString>("ON"); }, "ON", "format", "format", "format", "format",
       "format", "0", "0", "true"},
      {"str empty", [] { return make_shared<StorageString>(""); }, "", "format", "format", "format", "format", "format",
       "0", "0", "false"},
      {"str absent", [] { return make_shared<StorageString>(); }, "", "0", "0", "0", "0", "0", "0", "0", "false"},
      {"file 0A FF", [] { return make_shared<StorageBinary>(std::vector<uint8_t>{0x0A, 0xFF}); }, "0AFF", "0", "0",
       "cast", "cast", "cast", "0", "0", "false"},
      {"file absent", [] { return make_shared<StorageBinary>(); }, "", "0", "0", "0", "0", "0", "0", "0", "false"},
      {"folder", [] { return make_shared<StorageFolder>("f"); }, "", "0", "0", "0", "0", "0", "0", "0", "false"},
  };
  // The row label is streamed into the checks because the conversions share these few lines, and a
  // failure would otherwise not tell which item it concerns.
  for (const Case& c : cases) {
    const StorageItemPtr item = c.make();
    EXPECT_EQ(Outcome([&] { return item->asString(); }), c.asString) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asInt(); }), c.asInt) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asUInt(); }), c.asUInt) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asInt64(); }), c.asInt64) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asUInt64(); }), c.asUInt64) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asByte(); }), c.asByte) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asFloat(); }), c.asFloat) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asDouble(); }), c.asDouble) << c.what;
    EXPECT_EQ(Outcome([&] { return item->asBool(); }), c.asBool) << c.what;
  }
}

// Checks the opposite direction from the table above: text from an XML attribute is read into an
// item of a given kind and printed again. Reading is stricter than converting: an empty or
// malformed number is a format error here, even for float and double.
TEST(StorageItemTest, ValueTextsReadByEachKind) {
  // One row: a kind, the attribute text it reads and what comes back out.
  struct Case {
    const char* what;
    // Builds an empty item; its kind decides both the XML tag and the parsing rules that the row
    // exercises.
    std::function<StorageItemPtr()> make;
    // Goes into the XML unescaped, so a row must not contain a double quote, an ampersand or a
    // less-than sign. The non-ASCII row is written as two literals because a digit right after a
    // hex escape would be taken as part of it.
    const char* text;
    // The printed form may differ from the input: "+5" returns as "5", " tRUe" as "True" and
    // "0aff" as "0AFF".
    const char* expected;  // asString after FromString, or the error
  };
  using std::make_shared;
  // Integers allow surrounding spaces and a sign; "-0" is a valid uint while "-1" overflows.
  // Floating kinds accept group separators between integer digits, so "1,000.5" gives 1000.5, but
  // not in front (",5") or in the fraction ("1.0,5"). Strings keep their spaces.
  const Case cases[] = {
      {"bool", [] { return make_shared<StorageBool>(); }, " tRUe\t", "True"},
      {"bool false", [] { return make_shared<StorageBool>(); }, "FALSE", "False"},
      {"bool 1", [] { return make_shared<StorageBool>(); }, "1", "format"},
      {"bool empty", [] { return make_shared<StorageBool>(); }, "", "format"},
      {"int plus", [] { return make_shared<StorageInt>(); }, "+5", "5"},
      {"int min", [] { return make_shared<StorageInt>(); }, " -2147483648 ", "-2147483648"},
      {"int above max", [] { return make_shared<StorageInt>(); }, "2147483648", "overflow"},
      {"int decimal", [] { return make_shared<StorageInt>(); }, "1.0", "format"},
      {"int hex", [] { return make_shared<StorageInt>(); }, "0x10", "format"},
      {"int empty", [] { return make_shared<StorageInt>(); }, "", "format"},
      {"int sign only", [] { return make_shared<StorageInt>(); }, "-", "format"},
      {"uint minus zero", [] { return make_shared<StorageUInt>(); }, "-0", "0"},
      {"uint minus one", [] { return make_shared<StorageUInt>(); }, "-1", "overflow"},
      {"uint max", [] { return make_shared<StorageUInt>(); }, "4294967295", "4294967295"},
      {"byte max", [] { return make_shared<StorageByte>(); }, "255", "255"},
      {"byte above", [] { return make_shared<StorageByte>(); }, "256", "overflow"},
      {"byte negative", [] { return make_shared<StorageByte>(); }, "-1", "overflow"},
      {"int64 min", [] { return make_shared<StorageInt64>(); }, "-9223372036854775808", "-9223372036854775808"},
      {"int64 above", [] { return make_shared<StorageInt64>(); }, "9223372036854775808", "overflow"},
      {"uint64 max", [] { return make_shared<StorageUInt64>(); }, "18446744073709551615", "18446744073709551615"},
      {"uint64 above", [] { return make_shared<StorageUInt64>(); }, "18446744073709551616", "overflow"},
      {"float", [] { return make_shared<StorageFloat>(); }, "0.1", "0.1"},
      {"float grouped", [] { return make_shared<StorageFloat>(); }, "1,000.5", "1000.5"},
      {"float group sep first", [] { return make_shared<StorageFloat>(); }, ",5", "format"},
      {"float group sep in fraction", [] { return make_shared<StorageFloat>(); }, "1.0,5", "format"},
      {"float exponent", [] { return make_shared<StorageFloat>(); }, " 1E-05 ", "1E-05"},
      {"float NaN", [] { return make_shared<StorageFloat>(); }, "NaN", "NaN"},
      {"float -Infinity", [] { return make_shared<StorageFloat>(); }, "-Infinity", "-Infinity"},
      {"float word", [] { return make_shared<StorageFloat>(); }, "abc", "format"},
      {"float empty", [] { return make_shared<StorageFloat>(); }, "", "format"},
      {"double", [] { return make_shared<StorageDouble>(); }, "1E+16", "1E+16"},
      {"double grouped", [] { return make_shared<StorageDouble>(); }, "1,234,567.25", "1234567.25"},
      {"double small", [] { return make_shared<StorageDouble>(); }, "0.0001", "0.0001"},
      {"double full digits", [] { return make_shared<StorageDouble>(); }, "0.30000000000000004", "0.30000000000000004"},
      {"str", [] { return make_shared<StorageString>(); }, " x ", " x "},
      {"file", [] { return make_shared<StorageBinary>(); }, "0aff", "0AFF"},
      {"file bad digit", [] { return make_shared<StorageBinary>(); }, "0g", "format"},
      {"file non-ASCII", [] { return make_shared<StorageBinary>(); }, "\xC3\xA9" "1", "format"},
  };
  for (const Case& c : cases) {
    const StorageItemPtr item = c.make();
    // Parsing sits inside the lambda so that an exception from Deserialize is recorded as the
    // outcome of the row and does not end the test.
    const std::string got = Outcome([&] {
      XmlDocument parsed;
      // The element name comes from the item itself, so for an int the document is <int
      // value="..."/>.
      const std::string xml = "<" + std::string(item->Datatag()) + " value=\"" + c.text + "\"/>";
      Xml::Parse(parsed, xml.data(), xml.size());
      // The node belongs to the local document, which dies with the lambda; the text is therefore
      // taken from the item before returning.
      item->Deserialize(parsed.document_element());
      return item->asString();
    });
    EXPECT_EQ(got, c.expected) << c.what;
  }
}

// Both inputs yield no bytes, but they are reported differently: three digits cannot form whole
// bytes and log an error, while the empty text stays silent. A wrong digit in a text of even
// length is a format error instead, as the table above shows.
TEST(StorageItemTest, ByteTextsOfOddLengthOrEmptyGiveNoBytes) {
  LogCapture log;
  StorageBinary file("f", std::vector<uint8_t>{1});
  EXPECT_FALSE(file.FromString("abc").has_value());
  EXPECT_FALSE(file.FromString("").has_value());
  EXPECT_EQ(log.Formatted(), std::vector<std::string>{"ERROR Wrong raw data size: 3"});
  const auto bytes = file.FromString("0aff");
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(*bytes, (std::vector<uint8_t>{0x0A, 0xFF}));
  // FromString hands back the parsed bytes; here it is SetValue that puts them into the item.
  file.SetValue(bytes);
  EXPECT_EQ(file.Size(), 2);
  // An absent byte sequence has size 0 and not an error, so a size of 0 does not prove that a
  // value exists.
  EXPECT_EQ(StorageBinary().Size(), 0);
}

// The words are 1, true, on and enable in any case. The text is compared whole and untrimmed, so "
// true" and "enabled" are false, and unknown words give false without an exception.
TEST(StorageItemTest, ParseBoolTakesOnlyItsFourWords) {
  for (const char* yes : {"1", "true", "TRUE", "on", "On", "enable", "ENABLE"}) EXPECT_TRUE(StorageItem::ParseBool(yes)) << yes;
  for (const char* no : {"0", "false", "off", "yes", "", " true", "enabled", "2"}) EXPECT_FALSE(StorageItem::ParseBool(no)) << no;
}

TEST(StorageItemTest, NamesOfTheConstructors) {
  // Three states of a name: the default constructor leaves it absent, a value alone makes it
  // empty, and a text literal sets it while the value stays at its default.
  EXPECT_FALSE(StorageInt().Name().has_value());
  EXPECT_EQ(StorageInt(5).Name(), std::string());
  EXPECT_EQ(StorageInt("n").Name(), "n");
  EXPECT_EQ(StorageInt("n").Value(), 0);
  // A text literal names a bool item; it is not the bool value.
  EXPECT_EQ(StorageBool("flag").Name(), "flag");
  // A literal converts to bool by a standard conversion, which C++ prefers over building a
  // std::string. Without a constructor that takes the literal itself, this call could pick the
  // bool one and yield true.
  EXPECT_FALSE(StorageBool("flag").Value());
  // The one-argument string item takes the value.
  const StorageString s("v");
  // This is the exception among the kinds shown: its single text is the value, so naming a string
  // item takes two arguments.
  EXPECT_EQ(s.Name(), std::string());
  EXPECT_EQ(s.Value(), "v");
  EXPECT_FALSE(StorageString().Value().has_value());
  EXPECT_EQ(StorageFloat("x", 1.5f).DebuggerDisplay(), "x - 1.5 (float)");
  // The display is name, value and tag; an absent name prints as nothing, which leaves the leading
  // space.
  EXPECT_EQ(StorageInt().ToString(), " - 0 (int)");
  EXPECT_TRUE(StorageInt().Is(eStags::eSTAG_INT));
  EXPECT_TRUE(StorageInt().Is("int"));
  EXPECT_FALSE(StorageInt().Is("uint"));
}

// Copying, assigning and comparing treat the name differently: Clone keeps it, Equals ignores it,
// and Set leaves the name of the target alone.
TEST(StorageItemTest, CloneSetAndEquals) {
  LogCapture log;
  const StorageByte byte("b", 7);
  const StorageItemPtr clone = byte.Clone();
  EXPECT_EQ(clone->Type(), eStags::eSTAG_BYTE);
  EXPECT_EQ(clone->Name(), "b");
  EXPECT_EQ(clone->asByte(), 7);
  EXPECT_TRUE(byte.Equals(*clone));

  // Names do not count; kinds do.
  EXPECT_TRUE(StorageInt("a", 1).Equals(StorageInt("b", 1)));
  // Equal numbers of different kinds are not equal, so an int 1 never matches a uint 1.
  EXPECT_FALSE(StorageInt("a", 1).Equals(StorageUInt("a", 1)));
  // Doubles compare by value, not by bits: the two zeros are equal, and NaN is unequal even to
  // another NaN.
  EXPECT_TRUE(StorageDouble(0.0).Equals(StorageDouble(-0.0)));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(StorageDouble(nan).Equals(StorageDouble(nan)));
  EXPECT_TRUE(StorageString().Equals(StorageString()));
  // Absent and empty are distinct values for strings and for byte sequences, though both print as
  // an empty text.
  EXPECT_FALSE(StorageString().Equals(StorageString("")));
  EXPECT_TRUE(StorageBinary().Equals(StorageBinary()));
  EXPECT_FALSE(StorageBinary().Equals(StorageBinary(std::vector<uint8_t>{})));
  // The length counts too, so a trailing zero byte makes two sequences differ.
  EXPECT_FALSE(StorageBinary(std::vector<uint8_t>{1}).Equals(StorageBinary(std::vector<uint8_t>{1, 0})));

  // A copied byte sequence is independent of the original.
  StorageBinary file("f", std::vector<uint8_t>{1, 2});
  const StorageItemPtr fileClone = file.Clone();
  file.SetValue(std::vector<uint8_t>{9});
  EXPECT_EQ(fileClone->asString(), "0102");

  StorageInt target("t", 1);
  target.Set(StorageInt("other", 5));
  EXPECT_EQ(target.Value(), 5);
  EXPECT_EQ(target.Name(), "t");
  // A source of another kind is not converted, even though 2.0 would fit an int: the call logs an
  // error and the target keeps 5.
  target.Set(StorageFloat(2.0f));
  EXPECT_EQ(target.Value(), 5);
  StorageFolder folder;
  // Set does not work on folders, even between two of them; CopyFrom and OverwriteFolders are the
  // calls that take over contents.
  folder.Set(StorageFolder());
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR Wrong storage type: eSTAG_FLOAT",
                                                        "ERROR StorageFolder.Set: unsupported"}));
}

// Both Build overloads must agree with the tag and kind reported by the item they make, so a new
// kind needs an entry in both directions and a row here.
TEST(StorageItemTest, BuildByTagAndByKind) {
  LogCapture log;
  const std::pair<const char*, eStags> tags[] = {
      {"file", eStags::eSTAG_FILE},   {"folder", eStags::eSTAG_FOLDER}, {"str", eStags::eSTAG_STR},
      {"bool", eStags::eSTAG_BOOL},   {"byte", eStags::eSTAG_BYTE},     {"int", eStags::eSTAG_INT},
      {"uint", eStags::eSTAG_UINT},   {"float", eStags::eSTAG_FLOAT},   {"double", eStags::eSTAG_DOUBLE},
      {"int64", eStags::eSTAG_INT64}, {"uint64", eStags::eSTAG_UINT64},
  };
  for (const auto& [tag, kind] : tags) {
    const StorageItemPtr byTag = StorageItem::Build(tag);
    const StorageItemPtr byKind = StorageItem::Build(kind);
    // Stops the test before the null pointers would be dereferenced below.
    ASSERT_TRUE(byTag && byKind) << tag;
    EXPECT_EQ(byTag->Type(), kind) << tag;
    EXPECT_EQ(byKind->Datatag(), tag) << tag;
    // Built items start with an absent name, like default-constructed ones.
    EXPECT_FALSE(byTag->Name().has_value()) << tag;
  }
  EXPECT_EQ(log.Count(), 0u);
  // The comment tag gives null without a log line, so comments in a document do not fill the log.
  EXPECT_EQ(StorageItem::Build("#comment"), nullptr);
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(StorageItem::Build("vector"), nullptr);
  // Tags are case-sensitive: "int" is known and "Int" is not.
  EXPECT_EQ(StorageItem::Build("Int"), nullptr);
  EXPECT_EQ(StorageItem::Build(""), nullptr);
  EXPECT_EQ(StorageItem::Build(eStags::eSTAG_MAX), nullptr);
  // A number outside the enumeration has no name to show, so the message falls back to the number
  // itself.
  EXPECT_EQ(StorageItem::Build(static_cast<eStags>(42)), nullptr);
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{
                                 "ERROR Unknown storage tag: vector",
                                 "ERROR Unknown storage tag: Int",
                                 "ERROR Unknown storage tag: ",
                                 "ERROR Unknown storage tag: eSTAG_MAX",
                                 "ERROR Unknown storage tag: 42",
                             }));
}

// A lookup by name begins just behind the last hit and wraps round. For unique names this does not
// change the result; for duplicates it decides which of them is returned.
TEST(StorageFolderTest, LookupStartsAfterThePreviousHit) {
  auto folder = FolderOf({std::make_shared<StorageInt>("a", 1), std::make_shared<StorageInt>("b", 2),
                          std::make_shared<StorageInt>("c", 3)});
  EXPECT_EQ(folder->GetItem("c")->asInt(), 3);
  // The hit on "c" is remembered as index 2, the last one, so the search for "a" has to wrap to
  // the front.
  EXPECT_EQ(folder->Items().PrevGetItemIndex(), 2);
  EXPECT_EQ(folder->GetItem("a")->asInt(), 1);
  EXPECT_EQ(folder->GetItem("b")->asInt(), 2);
  EXPECT_EQ(folder->GetItem("x"), nullptr);
  EXPECT_EQ(folder->Items().PrevGetItemIndex(), 1);  // a miss keeps the position
  EXPECT_EQ(folder->GetItem("B"), nullptr);          // case matters

  // Duplicates: the first one after the previous hit, wrapping round.
  auto dup = FolderOf({std::make_shared<StorageInt>("k", 1), std::make_shared<StorageInt>("z", 0),
                       std::make_shared<StorageInt>("k", 2)});
  // The folder is new, so the search starts at index 0. The three calls then visit the indexes 0,
  // 2 and 0.
  EXPECT_EQ(dup->GetItem("k")->asInt(), 1);
  EXPECT_EQ(dup->GetItem("k")->asInt(), 2);
  EXPECT_EQ(dup->GetItem("k")->asInt(), 1);
  // The scan always takes the first and leaves the position.
  EXPECT_EQ(dup->Items().GetItemScan("k")->asInt(), 1);
  EXPECT_EQ(dup->Items().PrevGetItemIndex(), 0);

  // After the list shrank below the remembered position.
  EXPECT_EQ(dup->GetItem("k")->asInt(), 2);
  // Leaves two items while the position still says 2. The next lookups must cope with a start
  // beyond the end: "z" is found at index 1, then "k" by wrapping to 0.
  EXPECT_TRUE(dup->RemoveItem(dup->GetItem(2)));
  EXPECT_EQ(dup->GetItem("z")->asInt(), 0);
  EXPECT_EQ(dup->GetItem("k")->asInt(), 1);

  // Absent names match only absent names.
  auto unnamed = FolderOf({std::make_shared<StorageInt>(), std::make_shared<StorageInt>(7)});
  // An empty name finds the second item and a missing name the first; neither stands in for the
  // other.
  EXPECT_EQ(unnamed->GetItem("")->asInt(), 7);
  EXPECT_EQ(unnamed->GetItem(std::nullopt), unnamed->GetItem(0));
  // An index out of range, high or negative, gives null and does not throw.
  EXPECT_EQ(unnamed->GetItem(2), nullptr);
  EXPECT_EQ(unnamed->GetItem(-1), nullptr);
}

TEST(StorageFolderTest, AddSetAndRemove) {
  LogCapture log;
  StorageFolder folder("f");
  // The second argument demands a unique name. With it the second "x" is refused and logged;
  // without it, as below, a duplicate is simply appended.
  EXPECT_TRUE(folder.AddItem(std::make_shared<StorageInt>("x", 1), true));
  EXPECT_FALSE(folder.AddItem(std::make_shared<StorageInt>("x", 2), true));
  EXPECT_EQ(folder.Count(), 1);
  EXPECT_EQ(log.Formatted(), std::vector<std::string>{"ERROR Dublicate item name"});
  EXPECT_TRUE(folder.AddItem(std::make_shared<StorageInt>("x", 2)));
  EXPECT_EQ(folder.Count(), 2);
  // A null item is refused with false, so later loops do not meet a null entry from this call.
  EXPECT_FALSE(folder.AddItem(nullptr));

  // SetItem replaces the first item of the same name and kind, in place.
  StorageFolder set("s");
  set.AddItem(std::make_shared<StorageInt>("x", 1));
  // The name matches but the kind does not, so the float is appended next to the int. The second
  // float then replaces the first one at index 1 and the count stays 2.
  set.SetItem(std::make_shared<StorageFloat>("x", 1.5f));
  EXPECT_EQ(set.Count(), 2);
  set.SetItem(std::make_shared<StorageFloat>("x", 2.5f));
  EXPECT_EQ(set.Count(), 2);
  EXPECT_EQ(set.GetItem(1)->asFloat(), 2.5f);
  EXPECT_EQ(set.GetItem(0)->asInt(), 1);
  // With true as second argument an item that has no match is dropped instead of appended, so "y"
  // does not appear.
  set.Items().SetItem(std::make_shared<StorageBool>("y", true), true);
  EXPECT_EQ(set.Count(), 2);

  // Builds a folder from the names, removes one name throughout and returns the result together
  // with the names left.
  const auto removeAll = [](std::vector<const char*> names, const char* name) {
    StorageFolder f;
    for (const char* n : names) f.AddItem(std::make_shared<StorageInt>(n, 0));
    const bool removed = f.RemoveAllItems(name);
    return std::make_pair(removed, NamesOf(f));
  };
  // The two neighbouring "k" at the end matter: a forward loop that steps on after a removal would
  // skip the one that slides into the freed place.
  EXPECT_EQ(removeAll({"k", "a", "k", "k"}, "k"), std::make_pair(true, std::vector<std::string>{"a"}));
  EXPECT_EQ(removeAll({"k", "a"}, "b"), std::make_pair(false, std::vector<std::string>{"k", "a"}));

  StorageFolder r;
  for (const char* n : {"k", "a", "k"}) r.AddItem(std::make_shared<StorageInt>(n, 0));
  // Removing by name takes out one item, not all; the first "k" goes and the last stays.
  EXPECT_TRUE(r.RemoveItem("k"));
  EXPECT_EQ(NamesOf(r), (std::vector<std::string>{"a", "k"}));
  EXPECT_FALSE(r.RemoveItem("zz"));
  // Has the name and value of an item in the folder but is another object, and removal by pointer
  // compares identity.
  const StorageInt stranger("a", 0);
  EXPECT_FALSE(r.RemoveItem(&stranger));  // the very object, not an equal one

  // Empties the log so that the list below holds nothing but the messages about the indexes.
  log.Clear();
  // Unlike GetItem with a bad index, which returns null, removal by a bad index also logs an
  // error.
  EXPECT_FALSE(r.Items().RemoveItem(5));
  EXPECT_FALSE(r.Items().RemoveItem(-1));
  EXPECT_TRUE(r.Items().RemoveItem(0));
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR Incorrect array index: 5",
                                                        "ERROR Incorrect array index: -1"}));
  r.Clear();
  EXPECT_EQ(r.Count(), 0);
}

// A default answers for a missing item. What happens with an item that exists but has no usable
// text depends on the getter, so the same names are tried through several of them.
TEST(StorageFolderTest, TypedGettersAndTheirDefaults) {
  auto folder = FolderOf({
      std::make_shared<StorageString>("empty", ""),
      std::make_shared<StorageFolder>("sub"),
      std::make_shared<StorageString>("on", "ON"),
      std::make_shared<StorageString>("enable", "Enable"),
      std::make_shared<StorageString>("yes", "yes"),
      std::make_shared<StorageInt>("two", 2),
      std::make_shared<StorageByte>("byte1", 1),
      std::make_shared<StorageInt>("minus", -1),
      std::make_shared<StorageFloat>("half", 2.5f),
      std::make_shared<StorageString>("big", "5000000000"),
  });
  EXPECT_EQ(folder->GetItemAsInt("missing", 7), 7);
  // The signed getters return the default when the text of the item is empty. That covers the
  // folder "sub" too, because a folder has an empty text.
  EXPECT_EQ(folder->GetItemAsInt("empty", 7), 7);
  EXPECT_EQ(folder->GetItemAsInt("sub", 7), 7);
  EXPECT_EQ(folder->GetItemAsInt64("empty", 7), 7);
  EXPECT_EQ(folder->GetItemAsInt("missing"), 0);
  // The item is 2.5, so this is rounding to the even neighbour, not cutting off; 3.5 would give 4.
  EXPECT_EQ(folder->GetItemAsInt("half"), 2);
  EXPECT_EQ(folder->GetItemAsInt64("big"), 5000000000LL);
  // 5000000000 fits 64 bits but not 32, and the default does not hide the overflow.
  EXPECT_THROW(folder->GetItemAsInt("big"), Shared::OverflowException);
  // Only the signed getters look at the text first.
  EXPECT_THROW(folder->GetItemAsUInt("empty", 7), Shared::FormatException);
  // The unsigned getter goes straight to the conversion, where a folder counts as 0, so the
  // default 7 is not used.
  EXPECT_EQ(folder->GetItemAsUInt("sub", 7), 0u);
  EXPECT_EQ(folder->GetItemAsUInt("missing", 7), 7u);
  EXPECT_EQ(folder->GetItemAsUInt64("missing", 7), 7u);
  EXPECT_EQ(folder->GetItemAsByte("missing", 7), 7);
  EXPECT_EQ(folder->GetItemAsFloat("missing", 1.5f), 1.5f);
  EXPECT_EQ(folder->GetItemAsDouble("missing", 2.5), 2.5);
  // The item exists, so its conversion decides: empty text gives 0 as a float, not the default
  // 1.5.
  EXPECT_EQ(folder->GetItemAsFloat("empty", 1.5f), 0.0f);
  EXPECT_EQ(folder->GetItemAsString("missing"), "");
  EXPECT_EQ(folder->GetItemAsString("missing", "d"), "d");
  EXPECT_EQ(folder->GetItemAsString("two", "d"), "2");

  EXPECT_TRUE(folder->GetItemAsBool("on"));
  EXPECT_TRUE(folder->GetItemAsBool("enable"));
  EXPECT_FALSE(folder->GetItemAsBool("yes"));
  EXPECT_TRUE(folder->GetItemAsBool("two"));
  // Follows the rule of the byte kind, which is false even for 1, while the int 2 above is true.
  EXPECT_FALSE(folder->GetItemAsBool("byte1"));
  EXPECT_THROW(folder->GetItemAsBool("minus"), Shared::OverflowException);
  EXPECT_TRUE(folder->GetItemAsBool("missing", true));
  EXPECT_FALSE(folder->GetItemAsBool("missing"));
}

// The template picks the getter by type at the call; a type it does not serve is reported in the
// log at run time instead of failing to compile.
TEST(StorageFolderTest, GenericGetterAndSubFolderItems) {
  LogCapture log;
  auto sub = FolderOf({std::make_shared<StorageString>("id", "12"), std::make_shared<StorageString>("blank", "")},
                      "Units");
  auto folder = FolderOf({sub, std::make_shared<StorageDouble>("d", 2.5), std::make_shared<StorageByte>("b", 3)});
  // Runs the conversion of the item, so 2.5 becomes 2 just as with asInt.
  EXPECT_EQ(folder->GetItemAsT<int32_t>("d"), 2);
  EXPECT_EQ(folder->GetItemAsT<double>("d"), 2.5);
  EXPECT_EQ(folder->GetItemAsT<float>("d"), 2.5f);
  EXPECT_EQ(folder->GetItemAsT<std::string>("d"), "2.5");
  EXPECT_EQ(folder->GetItemAsT<uint64_t>("b"), 3u);
  EXPECT_EQ(folder->GetItemAsT<bool>("b"), false);
  EXPECT_EQ(folder->GetItemAsT<int32_t>("missing"), 0);
  EXPECT_EQ(log.Count(), 0u);
  // The item holds 3, but uint8_t is not among the served types, so the default 0 comes back with
  // an error.
  EXPECT_EQ(folder->GetItemAsT<uint8_t>("b"), 0);
  EXPECT_EQ(folder->GetItemAsT<int16_t>("b"), 0);
  EXPECT_EQ(folder->GetItemAsT<int16_t>("missing"), 0);  // missing: the default, nothing logged
  // Guards the indexed access to the captured lines that follows.
  ASSERT_EQ(log.Count(), 2u);
  EXPECT_EQ(log.Lines()[0].Severity, "ERROR");
  // A rfind from position 0 that returns 0 means "starts with". The type name between the two
  // checked parts is left out, so its spelling does not matter.
  EXPECT_EQ(log.Texts()[0].rfind("Invalid type '", 0), 0u);
  EXPECT_NE(log.Texts()[0].find("' for method GetItemAsT<T>"), std::string::npos);

  EXPECT_EQ(folder->GetFolder("Units"), sub);
  // "d" exists but is a number, and that gives null just as a missing name does.
  EXPECT_EQ(folder->GetFolder("d"), nullptr);
  EXPECT_EQ(folder->GetFolder("none"), nullptr);
  log.Clear();
  // Despite its name the call does not throw: it logs the missing folder and returns null, so the
  // result still has to be tested.
  EXPECT_EQ(folder->GetFolderMustPresent("none"), nullptr);
  EXPECT_EQ(folder->GetFolderMustPresent("Units"), sub);
  EXPECT_EQ(log.Formatted(), std::vector<std::string>{"ERROR Folder not found: none"});

  EXPECT_EQ(folder->GetFolderItem("Units", "id")->asString(), "12");
  EXPECT_EQ(folder->GetFolderItem("Units", "none"), nullptr);
  EXPECT_EQ(folder->GetFolderItem("none", "id"), nullptr);
  EXPECT_EQ(folder->GetFolderItemAsString("Units", "id"), "12");
  // The text getter returns no value when the folder or the item is missing, whereas the number
  // getter below gives 0 and cannot show the difference.
  EXPECT_EQ(folder->GetFolderItemAsString("none", "id"), std::nullopt);
  EXPECT_EQ(folder->GetFolderItemAsString("Units", "none"), std::nullopt);
  EXPECT_EQ(folder->GetFolderItemAsUint("Units", "id"), 12u);
  // Blank text gives 0 here, although GetItemAsUInt throws a format error on an empty text.
  EXPECT_EQ(folder->GetFolderItemAsUint("Units", "blank"), 0u);
  EXPECT_EQ(folder->GetFolderItemAsUint("none", "id"), 0u);
}

TEST(StorageFolderTest, CopiesEqualityAndMerge) {
  auto inner = FolderOf({std::make_shared<StorageInt>("x", 1)}, "inner");
  StorageFolder folder("f");
  // Sets a text on the folder itself, which the clone does not carry over and which equality
  // leaves out.
  folder.SetValue("text");
  folder.AddItem(std::make_shared<StorageString>("s", "v"));
  folder.AddItem(inner);

  const StorageItemPtr clone = folder.Clone();
  auto* copy = dynamic_cast<StorageFolder*>(clone.get());
  // The cast must succeed before the copy is used; a null result means that Clone returned another
  // kind.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "f");
  EXPECT_FALSE(copy->Value().has_value());
  EXPECT_TRUE(folder.Equals(*copy));
  EXPECT_TRUE(copy->Equals(folder));
  // Deep: changing the copy leaves the original.
  copy->GetFolder("inner")->AddItem(std::make_shared<StorageInt>("y", 2));
  // The child was added to the cloned "inner", so the original still has its one item.
  EXPECT_EQ(inner->Count(), 1);
  EXPECT_FALSE(folder.Equals(*copy));

  // Names and value texts take no part; kinds, order and values do.
  const auto renamed = FolderOf({std::make_shared<StorageString>("other", "v"),
                                 FolderOf({std::make_shared<StorageInt>("q", 1)}, "z")},
                                "g");
  EXPECT_TRUE(folder.Equals(*renamed));
  // Reuses the same inner folder and an equal string in the opposite order, so order is the one
  // thing that differs.
  const auto reordered = FolderOf({inner, std::make_shared<StorageString>("s", "v")});
  EXPECT_FALSE(folder.Equals(*reordered));
  EXPECT_FALSE(folder.Equals(StorageInt()));

  StorageFolder copied;
  copied.CopyFrom(folder);
  EXPECT_TRUE(copied.Equals(folder));
  // Equal contents but different objects: CopyFrom clones the children instead of sharing them.
  EXPECT_NE(copied.GetItem(1), folder.GetItem(1));

  // Merge: shared folders merge item by item, others are put with SetItem.
  auto target = FolderOf({FolderOf({std::make_shared<StorageInt>("a", 1), std::make_shared<StorageInt>("b", 2)}, "sub"),
                          std::make_shared<StorageInt>("keep", 5), std::make_shared<StorageInt>("v", 1)});
  // Each entry hits another case: "sub" is a folder on both sides, the int "v" has a match, the
  // float "v" matches by name alone, "keep" is an int in the target but a folder here, and "new"
  // is unknown.
  const auto from = FolderOf({FolderOf({std::make_shared<StorageInt>("b", 20), std::make_shared<StorageInt>("c", 30)},
                                       "sub"),
                              std::make_shared<StorageInt>("v", 10), std::make_shared<StorageFloat>("v", 1.5f),
                              FolderOf({}, "keep"), std::make_shared<StorageInt>("new", 7)});
  target->OverwriteFolders(*from);
  // The int "v" is replaced in place at index 2. The float "v", the folder "keep" and "new" find
  // no item of their name and kind, so they are appended in source order.
  EXPECT_EQ(NamesOf(*target), (std::vector<std::string>{"sub", "keep", "v", "v", "keep", "new"}));
  // Inside "sub" the same rules apply one level down: "a" stays, "b" goes from 2 to 20 and "c" is
  // appended.
  EXPECT_EQ(NamesOf(*target->GetFolder("sub")), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(target->GetFolder("sub")->GetItemAsInt("b"), 20);
  EXPECT_EQ(target->GetItem(2)->asInt(), 10);
  EXPECT_EQ(target->GetItem(3)->Type(), eStags::eSTAG_FLOAT);
  EXPECT_EQ(target->GetItem(4)->Type(), eStags::eSTAG_FOLDER);
  // What was merged in is a copy.
  EXPECT_NE(target->GetItem(5), from->GetItem(4));
}

}  // namespace
