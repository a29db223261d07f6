/*
 * Checks both ends of a log message: LogMessageBuilder::Build, which turns a severity, format and
 * arguments into a JSON object, and Log::MessageData, which reads such an object back as text for
 * people. Some tests build the object by hand to reach shapes that Build would not give, such as
 * mistyped or missing elements. MessageData is a view over the object, so each test frees the
 * object by hand only after its last read. One test goes through the global Log instead, to see
 * where a captured stack begins.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/time/DateTime.h"
#include "log/Log.h"
#include "log/LogContext.h"
#include "log/LogMessage.h"
#include "log/json/JsonUtils.h"
#include "log/tests/LogTestSupport.h"

using namespace Shared;
using JsonFactory::IJsonObject;
using JsonFactory::JsonUtils;

namespace {

std::string Json(const IJsonObject& o) {
  std::string text;
  JsonUtils::Serialize(o, text);
  return text;
}

// A message with hand-made stack frames.
IJsonObject* MessageWithFrames() {
  // Four entries, each weaker than the one before: a full frame, one without file and line, one
  // without a method, and a text that is no frame at all. The caller must free the result.
  IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("severity", "ERROR");
  m->AddElement("msg", "failed");
  JsonFactory::IJsonArray* stack = m->AddArray("stack");
  IJsonObject* f0 = stack->AddObject();
  f0->AddElement("class", "Loader");
  f0->AddElement("method", "Run");
  f0->AddElement("file", "Loader");
  f0->AddElement("line", int64_t{12});
  IJsonObject* f1 = stack->AddObject();
  f1->AddElement("class", "Loader");
  f1->AddElement("method", "Run");
  IJsonObject* f2 = stack->AddObject();
  f2->AddElement("class", "NoMethod");
  stack->AddElement("not a frame");
  return m;
}

// Month, day, hour, minute, second and millisecond all differ, so two swapped fields would show in
// the expected text.
const DateTime TIME(2019, 1, 2, 3, 4, 5, 6, DateTimeKind::Utc);

}  // namespace

TEST(LogSeveritySerializerTests, Names) {
  EXPECT_EQ(LogSeveritySerializer::Serialize(Log::Severity::ERROR), "ERROR");
  EXPECT_EQ(LogSeveritySerializer::Serialize(Log::Severity::WARN), "WARN");
  EXPECT_EQ(LogSeveritySerializer::Serialize(Log::Severity::INFO), "INFO");
  EXPECT_EQ(LogSeveritySerializer::Serialize(Log::Severity::DEBUG), "DEBUG");
  // Values outside the enum must give a text too, as a severity can be made by a cast.
  EXPECT_EQ(LogSeveritySerializer::Serialize(static_cast<Log::Severity>(7)), "UNKNOWN");
  EXPECT_EQ(ToString(static_cast<Log::Severity>(4)), "UNKNOWN");
}

TEST(LogMessageBuilderTests, PlainAndFormattedMessages) {
  // With no arguments the format is not expanded: {0} stays in the message and no placeholder
  // element is added.
  IJsonObject* plain = LogMessageBuilder::Build(Log::Severity::INFO, Log::Severity::ERROR, "Value {0}", {}, TIME);
  EXPECT_EQ(Json(*plain), "{\"time\": \"2019-01-02 03:04:05,006\", \"severity\": \"INFO\", \"msg\": \"Value {0}\"}");
  const Log::MessageData plainData(plain);
  // Build does not store the time as a plain text element, so Time() finds no text to return.
  // WriteTimeTo still writes it, as JSON with its quotes.
  EXPECT_EQ(plainData.Time(), "UNKNOWN");
  std::string time;
  EXPECT_TRUE(plainData.WriteTimeTo(time));
  EXPECT_EQ(time, "\"2019-01-02 03:04:05,006\"");
  plain->Free();

  const LogArg args[] = {LogArg("srv"), LogArg(3)};
  // A named placeholder takes its argument by position, so {host} gets the first one. {1:D2} pads
  // 3 to 03 in the message, but its element keeps the whole placeholder text as key and the
  // unpadded 3 as value.
  IJsonObject* formatted =
      LogMessageBuilder::Build(Log::Severity::WARN, Log::Severity::ERROR, "{host} retry {1:D2}", LogArgs(args), TIME);
  EXPECT_EQ(Json(*formatted),
            "{\"time\": \"2019-01-02 03:04:05,006\", \"severity\": \"WARN\", \"msg\": \"srv retry 03\", \"host\": "
            "\"srv\", \"1:D2\": \"3\"}");
  formatted->Free();
}

TEST(LogMessageBuilderTests, StackOnlyBelowTheThreshold) {
  struct Case {
    Log::Severity severity;
    Log::Severity threshold;
    bool stack;
  };
  // A stack is added when the severity's number is below the threshold's; an equal one gets none.
  // ERROR is the lowest number, so it is the first to get a stack as the threshold rises. The cast
  // to 4 gives a threshold above DEBUG, which turns stacks on for DEBUG too.
  const Case cases[] = {
      {Log::Severity::ERROR, Log::Severity::ERROR, false}, {Log::Severity::ERROR, Log::Severity::WARN, true},
      {Log::Severity::WARN, Log::Severity::WARN, false},   {Log::Severity::INFO, Log::Severity::DEBUG, true},
      {Log::Severity::DEBUG, Log::Severity::DEBUG, false}, {Log::Severity::DEBUG, static_cast<Log::Severity>(4), true},
  };
  for (const Case& c : cases) {
    IJsonObject* m = LogMessageBuilder::Build(c.severity, c.threshold, "m", {});
    EXPECT_EQ(m->Get("stack").Type() == JsonFactory::ElementType::Array, c.stack)
        << ToString(c.severity) << " / " << ToString(c.threshold);
    m->Free();
  }
}

TEST(LogMessageBuilderTests, StackStartsAtTheCallerOfTheLevelOperation) {
  LogTest::GlobalLogGuard guard;
  LogTest::RecordingConsumer c;
  Log::AddConsumer(&c, false);
  // ERROR is below WARN, so the next message carries a stack. With the threshold at ERROR the one
  // after it does not.
  Log::SetIgnoreStackFor(Log::Severity::WARN);
  Log::e("with stack {0}", 1);
  Log::SetIgnoreStackFor(Log::Severity::ERROR);
  Log::e("without stack");
  // The log holds a pointer to c, so c must be taken out before it goes out of scope.
  Log::RemoveConsumer(&c);
  ASSERT_EQ(c.mSeen.size(), 2u);
  ASSERT_GT(c.mSeen[0].Depth, 0);
  // A match at position 0 means that the first frame is this test's body, in the class name that
  // gtest generates, and not a frame of the logging code.
  EXPECT_EQ(c.mSeen[0].Stack.rfind("LogMessageBuilderTests_StackStartsAtTheCallerOfTheLevelOperation_Test.TestBody()", 0),
            0u)
      << c.mSeen[0].Stack;
  // Stack sits after the placeholder elements and before the context's keys.
  const std::string& json = c.mSeen[0].Json;
  EXPECT_LT(json.find("\"0\": \"1\""), json.find("\"stack\": ["));
  EXPECT_LT(json.find("\"stack\": ["), json.find("\"app_id\""));
  EXPECT_EQ(c.mSeen[1].Depth, 0);
  EXPECT_EQ(c.mSeen[1].Json.find("\"stack\":"), std::string::npos);
}

TEST(LogMessageDataTests, StackFramesRendering) {
  IJsonObject* m = MessageWithFrames();
  const Log::MessageData data(m);
  // The depth counts all entries of the array, also those that cannot be rendered as a frame.
  EXPECT_EQ(data.StackTraceDepth(), 4);
  std::string all;
  data.WriteStackTrace("\t\t", all);
  // Stops at the frame without a method.
  EXPECT_EQ(all, "\t\tLoader.Run (Loader#12)\n\t\tLoader.Run (#0)\n");
  std::string one;
  EXPECT_TRUE(data.WriteStackFrame(1, "", one));
  EXPECT_EQ(one, "Loader.Run (#0)");
  one.clear();
  // A frame without a method, an entry that is no object, and indexes on either side of the array
  // all give false.
  EXPECT_FALSE(data.WriteStackFrame(2, "", one));
  EXPECT_EQ(one, "");
  EXPECT_FALSE(data.WriteStackFrame(3, "", one));
  EXPECT_FALSE(data.WriteStackFrame(4, "", one));
  EXPECT_FALSE(data.WriteStackFrame(-1, "", one));
  EXPECT_EQ(data.Severity(), "ERROR");
  m->Free();
}

TEST(LogMessageDataTests, MissingAndMistypedElements) {
  IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("severity", int64_t{2});
  m->AddElement("time", "12:00");
  m->AddElement("stack", "not an array");
  const Log::MessageData data(m);
  // An element of the wrong type counts as missing: the number 2 is not read as a severity.
  EXPECT_EQ(data.Severity(), "UNKNOWN");
  EXPECT_EQ(data.Time(), "12:00");
  EXPECT_EQ(data.StackTraceDepth(), 0);
  std::string text;
  // Without a msg the call fails, yet it still writes a marker, so the caller's output is not left
  // blank.
  EXPECT_FALSE(data.WriteMessageTo(text));
  EXPECT_EQ(text, "<ERROR>");
  m->Free();
}

TEST(LogMessageDataTests, TagsAreWrittenFromLastToFirst) {
  IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("msg", "hello");
  JsonFactory::IJsonArray* tags = m->AddArray("tags_list");
  tags->AddObject()->AddElement("build", "1.2");
  tags->AddObject()->AddElement("playerId", "77");
  tags->AddElement("bare");
  IJsonObject* two = tags->AddObject();
  two->AddElement("x", "1");
  two->AddElement("n", int64_t{5});  // not a text: skipped
  two->AddElement("y", "2");
  tags->AddElement(3.0);  // neither object nor text: skipped
  std::string text;
  EXPECT_TRUE(Log::MessageData(m).WriteMessageTo(text));
  // Only the array is walked backwards. Inside one object the elements keep their order, so x
  // comes before y although their object was added last.
  EXPECT_EQ(text, "x=1; y=2; bare; playerId=77; build=1.2; \"hello\"");
  m->Free();
}

TEST(LogMessageDataTests, PlainTextViewShowsRawArgumentsAndRealJson) {
  JsonFactory::JsonObjectAsExternalJson reason;
  reason.Root()->AddElement("why", "a\"b");
  const LogArg args[] = {LogArg("line1\nline2"), LogArg(static_cast<JsonFactory::IExternalJson*>(&reason))};
  IJsonObject* m =
      LogMessageBuilder::Build(Log::Severity::INFO, Log::Severity::ERROR, "{text} {@reason}", LogArgs(args), TIME);
  std::string text;
  EXPECT_TRUE(Log::MessageData(m).WriteMessageTo(text));
  // The text view keeps the raw line break and the real double quotes of the embedded JSON. The
  // serialized msg below escapes the break and turns those quotes into apostrophes, while the
  // @reason element stays a proper JSON object. The quote inside a"b is an apostrophe in both.
  EXPECT_EQ(text, "\"line1\nline2 {\"why\": \"a'b\"}\"");
  EXPECT_EQ(Json(*m),
            "{\"time\": \"2019-01-02 03:04:05,006\", \"severity\": \"INFO\", \"msg\": \"line1\\nline2 {'why': "
            "'a'b'}\", \"text\": \"line1\\nline2\", \"@reason\": {\"why\": \"a'b\"}}");
  m->Free();
}

TEST(LogMessageBuilderTests, TimeTextForms) {
  std::string out;
  JsonFactory::StringWriter w(out);
  // Year 1 and year 9999 are the ends of the range: the year is padded to four digits and the
  // milliseconds to three.
  LogMessageBuilder::DateTimeFormatWrapper::Format(w, DateTime(1, 1, 1, 0, 0, 0, 0));
  w.Write('|');
  LogMessageBuilder::DateTimeFormatWrapper::Format(w, DateTime(9999, 12, 31, 23, 59, 59, 999));
  w.Write('|');
  LogMessageBuilder::DateTimeFormatWrapper::AppendDigits(w, 7, 3);
  w.Write('|');
  WriteTimeOfDay(w, TIME);
  EXPECT_EQ(out, "0001-01-01 00:00:00,000|9999-12-31 23:59:59,999|007|03:04:05,006");
  LogMessageBuilder::DateTimeFormatWrapper wrapper(TIME);
  // The writer appends to out itself, so clearing the string is enough to use the same writer
  // again.
  out.clear();
  wrapper.WriteToAsText(w);
  // No quotes here: the text form is the bare time, while WriteTimeTo above writes it quoted.
  EXPECT_EQ(out, "2019-01-02 03:04:05,006");
}
