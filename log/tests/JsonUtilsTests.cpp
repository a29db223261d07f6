/*
 * Pins down the exact text that JsonUtils produces: escaping, placeholder expansion, whole-tree
 * serialization and the rendering of single values. Most tests write through a StringWriter into a
 * std::string and compare it with a literal. Expansion is checked both directly, through
 * StringFormatTo and CanExpand, and through trees, where a format element is expanded only when
 * the tree is serialized. AddMultiElement joins the two sides by turning one format into a message
 * element plus elements for its placeholders.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/time/DateTime.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"

using namespace JsonFactory;
using Shared::LogArg;
using Shared::LogArgs;

namespace {

// One row of the expansion table. For a failing format, text is what was written before the
// failure: a}b yields "a" and false.
struct Expansion {
  std::string format;
  std::vector<LogArg> args;
  bool ok;
  std::string text;
};

std::string Escaped(std::string_view s) {
  std::string out;
  StringWriter w(out);
  JsonUtils::WriteString(s, w);
  return out;
}

// A JSON value with every awkward character in it.
class NastyJson final : public SimpleExternalJson {
 public:
  // Emits two backslashes and a raw tab inside the quoted texts, so a caller that embeds this
  // output has quotes, backslashes and a control character to convert.
  void WriteTo(TextWriter& output) override { output.Write(std::string_view("{\"a\\\\b\": \"x\ty\"}")); }
  void Release() override {}
};

}  // namespace

TEST(JsonUtilsTests, EscapingOfTexts) {
  // Tab and line feed become two-character escapes, the carriage return is dropped, the double
  // quote turns into an apostrophe and the backslash is doubled.
  EXPECT_EQ(Escaped("a\tb\nc\rd\"e\\f"), "a\\tb\\nc" "d'e\\\\f");
  EXPECT_EQ(Escaped(std::string("\x01\x1f\x7f", 3)), "\\u0001\\u001f\x7f");
  // The explicit length is needed because a plain literal would end at the NUL.
  EXPECT_EQ(Escaped(std::string("\0", 1)), "\\u0000");
  EXPECT_EQ(Escaped("caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\x89"), "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\x89");
  // Malformed UTF-8 (a lone continuation byte, a truncated sequence, an
  // overlong form, a surrogate) becomes U+FFFD byte by byte.
  EXPECT_EQ(Escaped("a\x80" "b"), "a\xEF\xBF\xBD" "b");
  // Replacement goes per byte, not per sequence: two bytes of a truncated three-byte character
  // give two U+FFFD, and the three-byte surrogate below gives three.
  EXPECT_EQ(Escaped("\xE4\xB8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Escaped("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Escaped("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD");
}

// Names and empty braces take arguments from an automatic counter that explicit indexes do not
// advance: in {a} {0} {b}, a takes argument 0, {0} repeats it and b takes argument 1. Up to six
// digits count as an index in these rows, so {000001} is argument 1, while the seven digits of
// {1234567} are a name and take argument 0. An unclosed brace ends the output successfully, but a
// stray closing brace, a nested opening one or an index without an argument fails.
TEST(JsonUtilsTests, FormatExpansionTable) {
  const Shared::DateTime dt(2019, 8, 1, 14, 5, 9, 0, Shared::DateTimeKind::Utc);
  const std::vector<Expansion> cases = {
      {"{0:D3} of {1}", {LogArg(7), LogArg(9)}, true, "007 of 9"},
      {"at {0:HH:mm}", {LogArg(dt)}, true, "at 14:05"},
      {"a{b", {}, true, "a"},
      {"a}b", {}, false, "a"},
      {"{1}", {LogArg(1)}, false, ""},
      {"{a} {0} {b}", {LogArg("x"), LogArg("y")}, true, "x x y"},
      {"{} {}", {LogArg(1), LogArg(2)}, true, "1 2"},
      {"{000001}", {LogArg(1), LogArg(2)}, true, "2"},
      {"{1234567}", {LogArg("auto")}, true, "auto"},
      {"{1a}", {LogArg("auto")}, true, "auto"},
      {"x{a{b}", {LogArg(1)}, false, "x"},
      {"x{0:a{b}", {LogArg(1)}, false, "x"},
      {"{0:D3}", {LogArg(1.5)}, true, "1.5"},  // a format part invalid for the value falls back to the plain text
      {"{0:X2}", {LogArg(255)}, true, "FF"},
      {"time: {0}", {LogArg(1.5)}, true, "time: 1.5"},
      {"{0} {1} {2} {3}", {LogArg(true), LogArg(nullptr), LogArg('c'), LogArg(-3)}, true, "True null c -3"},
      {"{0:F2}", {LogArg(2.0f)}, true, "2.00"},
      {"", {}, true, ""},
      {"no placeholders: {", {}, true, "no placeholders: "},
  };
  for (const Expansion& c : cases) {
    std::string out;
    StringWriter w(out);
    EXPECT_EQ(JsonUtils::StringFormatTo(c.format, LogArgs(c.args), w, false), c.ok) << c.format;
    EXPECT_EQ(out, c.text) << c.format;
    // CanExpand sees only the format and the argument count, yet must agree with the real
    // expansion, so a caller can decide before anything is written.
    EXPECT_EQ(JsonUtils::CanExpand(c.format, c.args.size()), c.ok) << c.format;
  }
}

TEST(JsonUtilsTests, ExpansionEscapesLiteralTextAndArguments) {
  const LogArg args[] = {LogArg("q\"\n")};
  std::string on, off;
  StringWriter a(on), b(off);
  EXPECT_TRUE(JsonUtils::StringFormatTo("\"{0}\"\t", LogArgs(args), a, true));
  EXPECT_TRUE(JsonUtils::StringFormatTo("\"{0}\"\t", LogArgs(args), b, false));
  EXPECT_EQ(on, "'q'\\n'\\t");
  EXPECT_EQ(off, "\"q\"\n\"\t");
}

TEST(JsonUtilsTests, ExternalArgumentInsideEscapedAndPlainText) {
  NastyJson nasty;
  const LogArg args[] = {LogArg(static_cast<IExternalJson*>(&nasty))};
  std::string on, off;
  StringWriter a(on), b(off);
  JsonUtils::StringFormatTo("v={0}", LogArgs(args), a, true);
  JsonUtils::StringFormatTo("v={0}", LogArgs(args), b, false);
  // In escaped text the external value passes through a filter: quotes become apostrophes, each
  // backslash a slash and the tab \t. Without escaping it arrives unchanged.
  EXPECT_EQ(on, "v={'a//b': 'x\\ty'}");
  EXPECT_EQ(off, "v={\"a\\\\b\": \"x\ty\"}");
}

// The filter that shows a JSON value inside a JSON string: control
// characters other than tab, line feed and carriage return become \u00XX,
// through the single-character and the run paths alike.
TEST(JsonUtilsTests, TextFilterEscapesControlCharacters) {
  // The length 13 carries the embedded NUL along, and the split literals keep b and c from being
  // read as further hex digits.
  const std::string raw("a\x01" "b\x1f\x00\x7f\"\\\t\n\r\x0b" "c", 13);
  // Unlike WriteString, the filter writes a carriage return as \r and turns a backslash into a
  // single slash.
  const std::string expected = "a\\u0001b\\u001f\\u0000\x7f'/\\t\\n\\r\\u000bc";
  std::string whole;
  StringWriter wholeOut(whole);
  TextFilter filter;
  filter.Init(&wholeOut);
  filter.Write(std::string_view(raw));
  EXPECT_EQ(whole, expected);
  std::string single;
  StringWriter singleOut(single);
  filter.Init(&singleOut);
  for (const char c : raw) filter.Write(c);
  EXPECT_EQ(single, expected);
  filter.Clear();
}

TEST(JsonUtilsTests, UnexpandableFormatElementIsWrittenAsItStands) {
  IJsonObject* o = JsonObject::Construct();
  const LogArg args[] = {LogArg(1)};
  // One bad brace makes the whole format literal: {0} stays unexpanded although its argument
  // exists. The text is still escaped and Serialize still succeeds.
  o->AddElement("a", "stray } brace {0}", LogArgs(args));
  o->AddElement("b", "missing {3} \"q\"", LogArgs(args));
  o->AddElement("c", "fine {0}", LogArgs(args));
  std::string json;
  EXPECT_TRUE(JsonUtils::Serialize(*o, json));
  EXPECT_EQ(json, "{\"a\": \"stray } brace {0}\", \"b\": \"missing {3} 'q'\", \"c\": \"fine 1\"}");
  o->Free();
}

TEST(JsonUtilsTests, SerializeForms) {
  IJsonObject* empty = JsonObject::Construct();
  std::string text = "stale";
  EXPECT_TRUE(JsonUtils::Serialize(*empty, text));
  EXPECT_EQ(text, "{}");
  empty->Free();

  IJsonObject* o = JsonObject::Construct();
  o->AddElement("n", 0.1);
  o->AddElement("big", 1e20);
  o->AddElement("min", std::numeric_limits<int64_t>::min());
  o->AddElement("nan", std::nan(""));
  o->AddElement("inf", std::numeric_limits<double>::infinity());
  o->AddElement("ninf", -std::numeric_limits<double>::infinity());
  IJsonArray* a = o->AddArray("arr");
  a->AddElement(false);
  a->AddElement("s\n");
  a->AddElement(2.0);
  a->AddObject();
  o->AddElement("t\\ab\x01", "name escaped");
  EXPECT_TRUE(JsonUtils::Serialize(*o, text));
  EXPECT_EQ(text,
            "{\"n\": 0.1, \"big\": 1E+20, \"min\": -9223372036854775808, \"nan\": \"NaN\", \"inf\": \"Infinity\", "
            "\"ninf\": \"-Infinity\", \"arr\": [false, \"s\\n\", 2, {}], \"t\\\\ab\\u0001\": \"name escaped\"}");
  o->Free();
}

TEST(JsonUtilsTests, AddMultiElementMakesOneElementPerPlaceholder) {
  JsonObjectAsExternalJson reason;
  reason.Root()->AddElement("code", 4);
  IJsonObject* o = JsonObject::Construct();
  const LogArg args[] = {LogArg("10.0.0.1"), LogArg(5044)};
  EXPECT_TRUE(JsonUtils::AddMultiElement(*o, "msg", "Connecting to LogStash on {host}:{port}", LogArgs(args)));
  ASSERT_EQ(o->Count(), 3);
  EXPECT_EQ(o->Item(0).Name, "msg");
  EXPECT_EQ(o->Item(0).Element.Type(), ElementType::StringFormat);
  EXPECT_EQ(o->Item(1).Name, "host");
  EXPECT_EQ(o->Item(1).Element.StringValue().value_or(""), "10.0.0.1");
  EXPECT_EQ(o->Item(2).Name, "port");
  EXPECT_EQ(o->Item(2).Element.StringValue().value_or(""), "5044");
  o->Free();

  IJsonObject* s = JsonObject::Construct();
  const LogArg sargs[] = {LogArg(static_cast<IExternalJson*>(&reason)), LogArg(3)};
  // An @ placeholder keeps the sign in its key and stores the external value itself as a Json
  // element. The argument 3 is no external value, so its element holds the text "Null JSON", while
  // the message still shows 3.
  EXPECT_TRUE(JsonUtils::AddMultiElement(*s, "msg", "Stopped {@reason} {@other}", LogArgs(sargs)));
  EXPECT_EQ(s->Get("@reason").Type(), ElementType::Json);
  EXPECT_EQ(s->Get("@other").StringValue().value_or(""), "Null JSON");
  std::string json;
  JsonUtils::Serialize(*s, json);
  EXPECT_EQ(json, "{\"msg\": \"Stopped {'code': 4} 3\", \"@reason\": {\"code\": 4}, \"@other\": \"Null JSON\"}");
  s->Free();
  EXPECT_EQ(reason.Root(), nullptr);  // the tree released the structured value
}

TEST(JsonUtilsTests, AddMultiElementFailures) {
  struct Case {
    std::string format;
    size_t args;
    bool ok;
    int count;
  };
  // The count includes msg, which stays in the object even when the call fails. {@a}{@a} ends with
  // two elements, msg and the first @a, although the result is false.
  const std::vector<Case> cases = {
      {"{0:D3} of {1}", 2, true, 3},  // keys "0:D3" (automatic index 0) and "1"
      {"{a}{a}", 2, true, 2},         // a refused duplicate plain key is skipped
      {"{@a}{@a}", 2, false, 2},      // a refused structured key fails
      {"x}", 1, false, 1},
      {"{{0}}", 1, false, 1},
      {"{5}", 1, false, 1},
      {"{-1}", 1, false, 1},
      {"{ 1 }", 2, true, 2},
      {"{open", 1, true, 1},
  };
  for (const Case& c : cases) {
    IJsonObject* o = JsonObject::Construct();
    std::vector<LogArg> args(c.args, LogArg(1));
    EXPECT_EQ(JsonUtils::AddMultiElement(*o, "msg", c.format, LogArgs(args)), c.ok) << c.format;
    EXPECT_EQ(o->Count(), c.count) << c.format;
    o->Free();
  }
  IJsonObject* o = JsonObject::Construct();
  o->AddElement("msg", "taken");
  EXPECT_FALSE(JsonUtils::AddMultiElement(*o, "msg", "{0}", {}));
  o->Free();
}

TEST(JsonUtilsTests, ToStringOfValues) {
  EXPECT_EQ(JsonUtils::ToString(LogArg()), "null");
  // A format part has no effect on a bool, whereas D5 pads the integer 42 to five digits.
  EXPECT_EQ(JsonUtils::ToString(LogArg(true), "D3"), "True");
  EXPECT_EQ(JsonUtils::ToString(LogArg(uint64_t{42}), "D5"), "00042");
  EXPECT_EQ(JsonUtils::ToString(LogArg(u'\u00e9')), "\xC3\xA9");
  EXPECT_EQ(JsonUtils::ToString(LogArg(std::runtime_error("bad thing"))), "runtime_error: bad thing");
  JsonObjectAsExternalJson value;
  value.Root()->AddElement("k", "v");
  EXPECT_EQ(JsonUtils::ToString(LogArg(static_cast<IExternalJson*>(&value))), "{\"k\": \"v\"}");
}
