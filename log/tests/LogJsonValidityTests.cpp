/*
 * Sends awkward formats, arguments, tags and names through a logger and a wrapper around it, then
 * lets nlohmann::json judge what a recording consumer kept. Row k of the table gives two records,
 * the logger's at 2k and the wrapper's at 2k+1. Three single records follow: embedded JSON,
 * special numbers and a ready-made JSON object. The checks at the end pick records by position, so
 * new rows belong at the end of the table.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/Loggers.h"
#include "log/json/JsonObject.h"
#include "log/tests/LogTestSupport.h"

using namespace Shared;

namespace {

// A value that writes proper JSON of its own, with standard escapes (\" and
// \\ and \uXXXX) that the log's text filter must keep valid inside a string.
class HostileJson final : public JsonFactory::SimpleExternalJson {
 public:
  void WriteTo(JsonFactory::TextWriter& output) override {
    output.Write(std::string_view(R"({"raw": "a\"b\\c\nd\u0001", "n": [1, 2]})"));
  }
  // Nothing to give back: the instance used below lives on the test's stack.
  void Release() override {}
};

struct Nasty {
  std::string format;
  std::vector<std::string> args;
};

}  // namespace

// Every message, whatever its text, arguments and placeholder names, must give
// one line of valid JSON.
TEST(LogJsonValidityTests, NastyMessagesGiveValidJsonLines) {
  // The 32 characters below 0x20, NUL included, and DEL make 33. They are pushed one by one
  // because a string built from a plain literal would end at the NUL.
  const std::string controls = [] {
    std::string s;
    for (int c = 0; c < 0x20; ++c) s.push_back(static_cast<char>(c));
    s.push_back('\x7f');
    return s;
  }();
  const std::vector<Nasty> table = {
      {"plain", {}},
      {"quote \" and backslash \\ and both \\\"", {}},
      {"tab\tline\nreturn\r", {}},
      {controls, {}},
      {"with args " + controls + " {0}", {controls}},
      {"{0}", {"\"quoted\" \\ back"}},
      {"unicode caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 \xF0\x9F\x8E\x89 {0}", {"\xC3\xA9"}},
      {"bad utf8 \xff\xfe \xC3 {0}", {"\x80\xBF"}},
      {"unclosed {", {"x"}},
      {"stray } brace {0}", {"x"}},
      {"missing {3}", {"x"}},
      {"nested {a{b}}", {"x"}},
      {"name with quote {a\"b}", {"x"}},
      {"name with backslash {a\\b} and control {\x01} and tab {\t}", {"x", "y", "z"}},
      {"format part {0:\"q\"\\}", {"7"}},
      {"{@json} structured without JSON", {"text"}},
      {"{}{}{}{}", {"1", "2", "3", "4"}},
      {"", {}},
  };

  LogTest::RecordingConsumer c;
  auto logger = Log::LoggerInstance(&c);
  // The i, w and e calls below must all reach the consumer, or the count and the positions checked
  // later no longer fit.
  logger->SetLogFor(Log::Severity::DEBUG);
  logger->SetAppId("app \"id\" \\ \n");
  logger->SetMachineName(controls);
  logger->Tags()->Add("tag\"name\\", std::string_view("value\n\"\\"));
  logger->Tags()->Add(controls, std::nullopt);
  auto wrapped = PrefixLoggerWrapperExt::Wrap(*logger, "wrap\\per", "v\x01\"");

  for (const Nasty& n : table) {
    std::vector<LogArg> args;
    for (const std::string& a : n.args) args.emplace_back(a);
    logger->i(n.format, LogArgs(args));
    wrapped->e(n.format, LogArgs(args));
  }
  HostileJson hostile;
  const LogArg hostileArgs[] = {LogArg(static_cast<JsonFactory::IExternalJson*>(&hostile))};
  // The same JSON is used twice: {0} puts it inside the message text, where its own escapes get
  // escaped or replaced again, and {@0} asks for it as structured JSON.
  logger->w("embedded {0} and structured {@0}", LogArgs(hostileArgs));
  const LogArg numbers[] = {LogArg(std::nan("")), LogArg(std::numeric_limits<double>::infinity()),
                            LogArg(-std::numeric_limits<float>::infinity()), LogArg(1e300), LogArg(-0.0)};
  logger->i("{0} {1} {2} {3} {4}", LogArgs(numbers));

  JsonFactory::IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("nan", std::nan(""));
  m->AddElement("inf", std::numeric_limits<double>::infinity());
  m->AddElement("ninf", -std::numeric_limits<double>::infinity());
  // The smallest positive double; it must come back exactly and not as 0.
  m->AddElement("tiny", 5e-324);
  m->AddElement("negzero", -0.0);
  // Negating this value overflows int64_t, so it catches a writer that drops the sign before it
  // takes the digits.
  m->AddElement("min", std::numeric_limits<int64_t>::min());
  logger->json(m);

  // 18 rows give 36 records, and the three single calls make 39. It is an ASSERT because the fixed
  // indexes below would run past the end of a shorter list.
  ASSERT_EQ(c.mSeen.size(), table.size() * 2 + 3);
  for (const LogTest::Seen& s : c.mSeen) {
    // A raw line break would split the record in two. One inside a text is escaped, and the parser
    // turns it back, as app_id shows.
    EXPECT_EQ(s.Json.find('\n'), std::string::npos) << s.Json;
    nlohmann::json parsed;
    ASSERT_NO_THROW(parsed = nlohmann::json::parse(s.Json)) << s.Json;
    EXPECT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed["app_id"], "app 'id' \\ \n");
    EXPECT_EQ(parsed["machine"].get<std::string>().size(), controls.size() - 1);  // the carriage return is dropped
    EXPECT_TRUE(parsed["tags_list"].is_array());
  }

  // Spot checks of what the parser reads back.
  const auto first = nlohmann::json::parse(c.mSeen[2].Json);
  // Record 2 is row 1 of the table. Double quotes come back as apostrophes, while backslashes are
  // kept.
  EXPECT_EQ(first["msg"], "quote ' and backslash \\ and both \\'");
  const auto withArg = nlohmann::json::parse(c.mSeen[10].Json);
  EXPECT_EQ(withArg["msg"], "'quoted' \\ back");
  EXPECT_EQ(withArg["0"], "'quoted' \\ back");
  // Record 20 is row 10: with one argument, index 3 cannot be filled, so the placeholder stays as
  // written.
  const auto unexpandable = nlohmann::json::parse(c.mSeen[20].Json);
  EXPECT_EQ(unexpandable["msg"], "missing {3}");
  // Record 1 is the wrapper's line for row 0. The wrapper's own tag comes before the two of the
  // logger it wraps.
  const auto wrappedTags = nlohmann::json::parse(c.mSeen[1].Json)["tags_list"];
  ASSERT_EQ(wrappedTags.size(), 3u);
  EXPECT_EQ(wrappedTags[0]["wrap\\per"], "v\x01'");
  // A tag name with a double quote is refused: its object stays empty.
  EXPECT_TRUE(wrappedTags[1].is_object() && wrappedTags[1].empty()) << wrappedTags.dump();
  const auto numbersLine = nlohmann::json::parse(c.mSeen[c.mSeen.size() - 2].Json);
  EXPECT_EQ(numbersLine["msg"], "NaN Infinity -Infinity 1E+300 -0");
  const auto raw = nlohmann::json::parse(c.mSeen.back().Json);
  EXPECT_EQ(raw["nan"], "NaN");
  EXPECT_EQ(raw["inf"], "Infinity");
  EXPECT_EQ(raw["ninf"], "-Infinity");
  EXPECT_EQ(raw["tiny"].get<double>(), 5e-324);
  EXPECT_EQ(raw["min"].get<int64_t>(), std::numeric_limits<int64_t>::min());
}
