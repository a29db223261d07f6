/*
 * Pins the exact text that the string builder and its extensions produce for numbers, durations,
 * placeholders, item parameters and building names, and how that text reaches a label. A builder
 * is borrowed from a shared pool, filled and read back as UTF-8 or UTF-16. Durations, parameters
 * looked up by id and building names also depend on process-wide settings (time suffixes, item
 * database, localization), which a test has to set before it formats anything.
 */
#include <string>

#include <gtest/gtest.h>

#include "client/app/localization/LocalizationController.h"
#include "client/app/text/StringBuilder.h"
#include "core/text/Utf16.h"
#include "client/app/config/YALGameConfig.h"
#include "meta/buildings/BuildingDescriptions.h"
#include "meta/database/Items.h"
#include "meta/database/ItemsDescriptions.h"
#include "meta/items/StatisticDescriptions.h"
#include "meta/models/BuildingModels.h"
#include "platform/resources/BuiltInResources.h"
#include "testing/app/AppRig.h"

using Arv::StringBuilder;
using Arv::StringBuilderExtensions;
using Shared::SystemTimeSpan;

namespace {
// Borrows a builder for the length of a scope. The destructor gives it back even when a failed
// ASSERT leaves the test early. Keep it as a local and don't copy it, since each copy would
// release the same builder.
struct Pooled {
  StringBuilder* b = Arv::StringBuildersPool::Retain();
  ~Pooled() { Arv::StringBuildersPool::Release(b); }
  StringBuilder& operator*() { return *b; }
  StringBuilder* operator->() { return b; }
};
}  // namespace

TEST(StringBuilder, FloatsAreFixedPointIn32BitArithmetic) {
  struct Case {
    float value;
    int32_t precision;
    const char* text;
  };
  const Case cases[] = {{0.15f, 1, "0.2"},   {9.999f, 2, "10.00"}, {1.05f, 2, "1.05"}, {2.25f, 1, "2.2"},
                        {-0.04f, 1, "-0.0"}, {3.0f, 0, "3"},       {0.5f, 0, "1"},     {7.25f, -2, "7"},
                        {12.5f, 3, "12.500"}};
  for (const Case& c : cases) {
    Pooled b;
    b->Append(c.value, c.precision);
    EXPECT_EQ(b->ToString(), c.text) << c.value << " " << c.precision;
  }
}

TEST(StringBuilder, IntegersIncludingTheExtremes) {
  Pooled b;
  // The smallest 64-bit value has no positive counterpart in its own type, so writing it by
  // negating first would overflow. The casts pick the overload for each width and sign.
  b->Append(int64_t(INT64_MIN)).Append(u' ').Append(int32_t(-7)).Append(u' ').Append(uint32_t(0)).Append(u' ').Append(uint64_t(UINT64_MAX));
  EXPECT_EQ(b->ToString(), "-9223372036854775808 -7 0 18446744073709551615");
}

TEST(StringBuilder, PlaceholdersAreReplacedInPlaceOneAtATime) {
  Pooled b;
  b->Append("a{1}b{1}c{0}");
  // One call fills only the first match, so the second "{1}" stays for the next call. An index
  // that doesn't occur, such as 5 below, leaves the text as it is.
  b->ReplaceArgument(std::string_view("X"), 1);
  EXPECT_EQ(b->ToString(), "aXb{1}c{0}");
  b->ReplaceArgument(std::string_view("gone"), 5);
  EXPECT_EQ(b->ToString(), "aXb{1}c{0}");
  b->ReplaceArgument(std::string_view(""), 1);
  EXPECT_EQ(b->ToString(), "aXbc{0}");
  b->ReplaceArgument(-42, 0);
  EXPECT_EQ(b->ToString(), "aXbc-42");
  // A longer text at the end of a full 32-character buffer doubles it to 64.
  Pooled full;
  // 29 letters and the three characters of the placeholder make exactly 32. Putting nine
  // characters in place of three needs 38, which no longer fits.
  full->Append(std::string(29, 'x') + "{0}");
  ASSERT_EQ(full->Capacity(), 32);
  full->ReplaceArgument(std::string_view("long text"), 0);
  EXPECT_EQ(full->Capacity(), 64);
  EXPECT_EQ(full->ToString(), std::string(29, 'x') + "long text");
}

TEST(StringBuilder, FloatPlaceholdersShortAndLong) {
  Pooled b;
  // A number after the colon gives the decimals: "{0:2}" turns 9.999 into 10.00. A plain "{0}" has
  // none, so 2.6 becomes 3.
  b->Append("t={0:2}s, {0} {1:x");
  b->ReplaceArgument(9.999f, 0);
  EXPECT_EQ(b->ToString(), "t=10.00s, {0} {1:x");
  b->ReplaceArgument(2.6f, 0);
  EXPECT_EQ(b->ToString(), "t=10.00s, 3 {1:x");
  // "{1:x" has no closing brace: no placeholder.
  b->ReplaceArgument(1.0f, 1);
  EXPECT_EQ(b->ToString(), "t=10.00s, 3 {1:x");
  Pooled other;
  other->Append("v");
  Pooled f;
  // AppendFormat fills every "{0}" with the other builder's text, unlike ReplaceArgument, which
  // takes one placeholder per call.
  f->AppendFormat(std::string_view("[{0}|{0}]"), *other);
  EXPECT_EQ(f->ToString(), "[v|v]");
}

TEST(StringBuilder, DurationsAsAtMostTwoUnits) {
  // The suffixes are shared by the whole process. They are set here so that the expected texts
  // don't depend on a loaded language, and cleared at the end of the test.
  Client::Localization::LocalizationController::SetSuffixes(u"d", u"h", u"m", u"s");
  struct Case {
    SystemTimeSpan span;
    bool dynamic;
    const char* text;
  };
  // Parts of a second are cut off (59.9 s gives 59s) and a negative span counts as zero. At most
  // the two largest units that aren't zero are written, so 1 h 0 min 30 s reads "1h 30s". With the
  // dynamic flag the same span reads "1h 1m": the seconds are rounded up into the minutes.
  const Case cases[] = {
      {SystemTimeSpan::FromMilliseconds(59900), false, "59s"},
      {SystemTimeSpan::FromSeconds(-5), false, "0s"},
      {SystemTimeSpan(1, 0, 30), false, "1h 30s"},
      {SystemTimeSpan(1, 0, 30), true, "1h 1m"},
      {SystemTimeSpan(2, 3, 4, 5, 0), false, "2d 3h"},
      {SystemTimeSpan(0, 5, 0), false, "5m"},
      {SystemTimeSpan(0, 5, 7), false, "5m 7s"},
  };
  for (const Case& c : cases) {
    Pooled b;
    StringBuilderExtensions::Append(*b, c.span, c.dynamic);
    EXPECT_EQ(b->ToString(), c.text) << c.text;
  }
  // Compares what would be shown, not the spans. Both of these read "1h 1m" in the dynamic form,
  // while 5 min 30 s and 5 min 50 s differ in their seconds.
  EXPECT_TRUE(StringBuilderExtensions::IsEqualText(SystemTimeSpan(1, 0, 30), SystemTimeSpan(1, 0, 50), true));
  EXPECT_FALSE(StringBuilderExtensions::IsEqualText(SystemTimeSpan(0, 5, 30), SystemTimeSpan(0, 5, 50), false));
  Client::Localization::LocalizationController::SetSuffixes(u"", u"", u"", u"");
}

TEST(StringBuilder, ShortenedNumbers) {
  struct Case {
    int32_t value;
    const char* text;
  };
  // A value is shortened when little or nothing is lost: 1500 becomes 1.5K, but 1234 stays whole
  // because one decimal can't hold it. Large values are cut to whole units, so 123456 gives 123K
  // and 12345678 gives 12M. Negative values follow the same rule.
  const Case cases[] = {{0, "0"},          {999, "999"},         {1000, "1K"},         {1500, "1.5K"},     {1234, "1234"},
                        {100001, "100K"},  {123456, "123K"},     {2500000, "2.5M"},    {12345678, "12M"},  {2000000000, "2B"},
                        {1500000000, "1.5B"}, {-1234, "-1234"},  {-5000, "-5K"},       {1000000, "1M"}};
  for (const Case& c : cases) {
    Pooled b;
    StringBuilderExtensions::AppendIntApproximately(*b, c.value);
    EXPECT_EQ(b->ToString(), c.text) << c.value;
  }
}

TEST(StringBuilder, HexAndParameterValues) {
  Pooled b;
  // Hex is written in capitals at the full width of the type, so a byte keeps its leading zero.
  StringBuilderExtensions::AppendHex(*b, uint8_t(0x0A));
  b->Append(u' ');
  StringBuilderExtensions::AppendHex(*b, uint32_t(0x12AB00FF));
  b->Append(u' ');
  // The flag selects the percentage form: 0.125 becomes 12.5%, and 0.25 becomes 25% without a
  // decimal. Without it the fraction is cut off and not rounded, so 17.9 gives 17.
  StringBuilderExtensions::AppendRpgParameterValue(*b, true, 0.125f);
  b->Append(u' ');
  StringBuilderExtensions::AppendRpgParameterValue(*b, true, 0.25f);
  b->Append(u' ');
  StringBuilderExtensions::AppendRpgParameterValue(*b, false, 17.9f);
  EXPECT_EQ(b->ToString(), "0A 12AB00FF 12.5% 25% 17");
}

namespace {
// Stands in for a label and copies the given range of characters, beginning at start. The copy
// stays readable after the builder behind it has been reused.
struct RecordingLabel final : Arv::ILabel {
  std::u16string text;
  void SetCharacters(const char16_t* characters, int32_t start, int32_t length) override {
    text.assign(characters + start, static_cast<size_t>(length));
  }
  std::string Utf8() const { return Shared::Utf16::ToUtf8(text); }
};
}  // namespace

// A parameter by id: the item database's description says whether it shows
// as a percentage; an unknown id (or no database) writes the whole number.
TEST(StringBuilder, ParameterValuesByIdReadTheItemDatabase) {
  Shared::CommonData::Yal::ItemsDescriptions db;
  Shared::CommonData::Yal::RpgParamDescription percent;
  percent.ShowAsPercentage = true;
  Shared::CommonData::Yal::RpgParamDescription plain;
  db.RpgParameters.Add(int16_t(5), &percent);
  db.RpgParameters.Add(int16_t(6), &plain);
  RecordingLabel label;
  // Parameter 5 is a percentage in db, but db isn't installed yet, so 0.125 is cut to its whole
  // part.
  Arv::LabelArvStringBuilderExtensions::SetRpgParameterValue(label, int16_t(5), 0.125f);
  EXPECT_EQ(label.Utf8(), "0");  // no database yet: the whole number
  // Installed as a plain pointer to a local. It has to be taken out again at the end of the test,
  // before db and the descriptions it refers to go out of scope.
  StringBuilderExtensions::SetItemsDescriptions(&db);
  struct Case {
    int16_t id;
    float value;
    const char* text;
  };
  const Case cases[] = {{5, 0.125f, "12.5%"}, {5, 0.25f, "25%"}, {6, 17.9f, "17"}, {99, 17.9f, "17"}};
  for (const Case& c : cases) {
    Pooled b;
    StringBuilderExtensions::AppendRpgParameterValue(*b, c.id, c.value);
    EXPECT_EQ(b->ToString(), c.text) << c.id << " " << c.value;
  }
  // Given the description itself, no lookup by id is needed.
  Arv::LabelArvStringBuilderExtensions::SetRpgParameterValue(label, percent, 0.5f);
  EXPECT_EQ(label.Utf8(), "50%");
  StringBuilderExtensions::SetItemsDescriptions(nullptr);
}

// A building's name on a label: the grade is told only from grade 1 on and
// only for a building whose highest grade index is 2 or more.
TEST(StringBuilder, BuildingNamesWithTheirGrade) {
  Testing::App::AppRig rig;
  // The order matters: the file is written, the root is pointed at it and the language is chosen,
  // and only then does RefreshI2 read the terms.
  rig.Dir().WriteText("builtin/I2LanguagesCore.json",
                      R"({"language":"English","code":"en","terms":{"building/citadel":"Citadel","window/level_short":"Lv. {0}"}})");
  Platform::Resources::BuiltInResources::SetRoot(rig.Dir() / "builtin");
  Client::YALGameConfig::Data() = Client::YALGameConfig();
  Client::YALGameConfig::Data().currentLanguage.SetValue("English");
  Client::Localization::LocalizationController::RefreshI2(Client::Localization::LocalizationController::BASE_SOURCES(), false);
  // Builds a building with the given number of grades. Grades count from 0, so the highest index
  // is one less: 3 grades reach index 2 and show a level, 2 grades reach only index 1 and never
  // do.
  auto building = [](size_t grades) {
    auto d = std::make_unique<Shared::CommonData::Yal::CoreBuilding>();
    for (size_t i = 0; i < grades; ++i) d->mBuildingGrades.push_back(std::make_unique<Shared::CommonData::Yal::BuildingItemLevel>());
    Shared::CommonData::Yal::ItemBaseDescriptionAccess::SetTexts(*d, std::string("building/citadel"), std::nullopt);
    return d;
  };
  struct Case {
    size_t grades;
    int32_t grade;
    const char* text;
  };
  // The grade isn't limited to those the building has: with three grades, 12 is still written as
  // "Lv. 12".
  const Case cases[] = {{4, 2, "Citadel (Lv. 2)"}, {4, 0, "Citadel"}, {3, 1, "Citadel (Lv. 1)"},
                        {2, 5, "Citadel"},         {4, -1, "Citadel"}, {3, 12, "Citadel (Lv. 12)"}};
  RecordingLabel label;
  for (const Case& c : cases) {
    const auto description = building(c.grades);
    Shared::ArvMeta::Items::CoreBuildingItem item(Shared::ArvMeta::Items::ItemID(1), 7, 1, 0, std::nullopt, false);
    // The item only points at the description, which therefore has to live as long as the item is
    // used.
    item.buildingItemDescription = description.get();
    Arv::LabelArvStringBuilderExtensions::SetName(label, item, c.grade);
    EXPECT_EQ(label.Utf8(), c.text) << c.grades << " grades, grade " << c.grade;
  }
  // The first form takes the building's own grade.
  const auto description = building(4);
  Shared::ArvMeta::Items::CoreBuildingItem item(Shared::ArvMeta::Items::ItemID(1), 7, 3, 0, std::nullopt, false);
  item.buildingItemDescription = description.get();
  Arv::LabelArvStringBuilderExtensions::SetName(label, item);
  EXPECT_EQ(label.Utf8(), "Citadel (Lv. 3)");
  // A building not yet resolved against the database has no name to show.
  item.buildingItemDescription = nullptr;
  // The label still carries the name from the call before, so this also shows that it is
  // overwritten and not left alone.
  Arv::LabelArvStringBuilderExtensions::SetName(label, item);
  EXPECT_EQ(label.Utf8(), "");
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
}

// Localized texts are UTF-8: they go into the buffer as UTF-16 units (a
// character beyond the basic plane as two, a bad sequence as U+FFFD), and
// placeholders around them work as around ASCII.
TEST(StringBuilder, Utf8TextsBecomeUtf16Units) {
  Pooled b;
  b->Append(std::string_view("Stufe {0}: \xC3\xBC\xF0\x9F\x98\x80 {1}"));
  EXPECT_EQ(b->Length(), 18);  // "Stufe {0}: " 11, the u-umlaut 1, the emoji 2, " {1}" 4
  // The two bytes of the Cyrillic letter become one unit. The calls can be chained, and the second
  // finds its placeholder behind the surrogate pair.
  b->ReplaceArgument(std::string_view("\xD0\x96"), 0).ReplaceArgument(12, 1);
  EXPECT_EQ(b->ToU16String(), u"Stufe \u0416: \u00FC\U0001F600 12");
  Pooled bad;
  // The literal is split because "b" is a hex digit and would otherwise be read as part of the
  // escape before it. The last byte opens a two-byte sequence that never continues, and gives one
  // replacement character.
  bad->Append(std::string_view("a\xFF" "b\xC3"));
  EXPECT_EQ(bad->ToU16String(), u"a\uFFFDb\uFFFD");
  Pooled other;
  other->Append(u'\u00E9');
  Pooled f;
  f->AppendFormat(std::string_view("\xC3\xA4{0}\xC3\xB6{0}"), *other);
  EXPECT_EQ(f->ToU16String(), u"\u00E4\u00E9\u00F6\u00E9");
}

TEST(StringBuilder, ThePoolHandsBackTheSameBuilderCleared) {
  StringBuilder* first = Arv::StringBuildersPool::Retain();
  first->Append("left over");
  Arv::StringBuildersPool::Release(first);
  // The builder released last is handed out again, so a pointer kept after Release may already
  // belong to someone else. The old text must be gone by now, because callers append without
  // clearing first.
  StringBuilder* again = Arv::StringBuildersPool::Retain();
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->Length(), 0);
  Arv::StringBuildersPool::Release(again);
}
