/*
 * Pins the byte layouts, text forms and failure modes of the telemetry records and of the small
 * number types they are built from. Layout checks compare the uncompressed bytes with hex text,
 * while most reads go through the gzip form: RoundTrip writes a record and reads it into a fresh
 * one, and ReadRaw packs hand-written bytes so that malformed counts and lengths can be fed in.
 * The expected exception type matters throughout: InvalidDataException stands for a damaged stream
 * or a negative count, IndexOutOfRangeException for a record that asks for more bytes than are
 * left. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "core/time/DateTime.h"
#include "serializer/telemetry/CompactNumbers.h"
#include "serializer/telemetry/TelemetryFactory.h"
#include "serializer/telemetry/TelemetryGeoNodes.h"
#include "serializer/telemetry/TelemetryInfo.h"
#include "serializer/telemetry/TelemetryKey.h"
#include "serializer/telemetry/TelemetryStateTime.h"
#include "serializer/telemetry/TelemetryText.h"
#include "serializer/telemetry/TelemetryTransport.h"
#include "serializer/telemetry/TimingHistogram.h"
#include "serializer/tests/SerializerTestSupport.h"
#include "serializer/tests/TelemetryTestSupport.h"
#include "serializer/tools/ZlibInflate.h"
#include "testing/Deadline.h"

using namespace Telemetry;
using namespace Telemetry::Telemetries;
using SerializerTest::Bytes;
using SerializerTest::Hex;
using TelemetryTest::ReadRaw;
using TelemetryTest::RoundTrip;

// The value is kept in one byte as a count of quarters, so the largest is 255 * 0.25 = 63.75. Ties
// go to the even count: 0.375 is 1.5 quarters and becomes 2 (0.5), while 0.625 is 2.5 quarters and
// also becomes 2. NaN reads as 0, not as the upper limit.
TEST(SmallDecimalTests, ClampsAndRoundsTiesToEven) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    float in;
    float out;
    const char* text;
  };
  const std::vector<Case> cases = {
      {60.0f, 60.0f, "60"},   {70.0f, 63.75f, "63.75"}, {-3.0f, 0.0f, "0"},    {0.125f, 0.0f, "0"},
      {0.375f, 0.5f, "0.5"},  {0.625f, 0.5f, "0.5"},    {0.875f, 1.0f, "1"},   {63.75f, 63.75f, "63.75"},
      {63.7f, 63.75f, "63.75"}, {inf, 63.75f, "63.75"}, {-inf, 0.0f, "0"},     {nan, 0.0f, "0"},
      {29.97f, 30.0f, "30"},
  };
  for (const Case& c : cases) {
    const SmallDecimal d(c.in);
    EXPECT_EQ(d.Value(), c.out) << c.in;
    EXPECT_EQ(d.ToString(), c.text) << c.in;
    // The raw byte must survive unchanged, since it is what a record stores; a second rounding
    // here would make values drift on each rewrite.
    EXPECT_EQ(SmallDecimal::FromRawData(d.GetRawData()), d);
  }
}

// The code is the index into the table. Codes up to 19 stand for themselves in the rows checked,
// then the steps widen: 20 stands for 21 and 255 for 11634. Changing an entry changes the meaning
// of records already written.
TEST(SmallIntTests, TableRows) {
  const auto& table = SmallInt::Table();
  const std::vector<std::pair<int, int32_t>> rows = {{0, 0},    {1, 1},     {19, 19},    {20, 21},
                                                      {32, 45},  {64, 136},  {128, 688}, {192, 2916},
                                                      {255, 11634}};
  for (const auto& [code, value] : rows) EXPECT_EQ(table[size_t(code)], value) << code;
  // Strictly rising entries give each code its own value, so comparing codes and comparing values
  // give the same order.
  for (size_t i = 1; i < table.size(); ++i) EXPECT_GE(table[i] - table[i - 1], 1) << i;
}

// Every value encodes to its nearest table entry, halfway to the upper one,
// within the promised relative error.
TEST(SmallIntTests, EncodesToTheNearestCode) {
  const auto& table = SmallInt::Table();
  // The range runs past the last entry, 11634, so the clamp at the top is checked along with the
  // rounding.
  for (uint32_t v = 0; v <= 12000; ++v) {
    size_t best = 0;
    for (size_t i = 1; i < table.size(); ++i) {
      // Widened to 64 bits before subtracting, because v is unsigned and a table entry below it
      // would otherwise wrap to a huge distance.
      const int64_t di = std::llabs(int64_t(table[i]) - v);
      const int64_t db = std::llabs(int64_t(table[best]) - v);
      // The second condition settles ties: 20 lies one away from both 19 and 21, and the larger
      // entry wins, so its code is 20.
      if (di < db || (di == db && table[i] > table[best])) best = i;
    }
    const SmallInt s(v);
    ASSERT_EQ(s.GetRawData(), best) << v;
    // Below 20 the codes are exact and above 11634 the value is clamped, so a relative bound makes
    // sense just between them. The looser 5 percent is reached at once: 20 decodes to 21, an error
    // of 1/20.
    if (v >= 20 && v <= 11634) {
      const double error = std::fabs(double(s.Value()) - v) / v;
      ASSERT_LE(error, v >= 200 ? 0.015 : 0.05) << v;
    }
  }
  struct Case {
    uint32_t in;
    int32_t out;
  };
  // The input is unsigned, so 0x80000000 and UINT32_MAX are very large numbers that clamp to the
  // top entry; treating them as signed would make them negative.
  for (const Case& c : std::vector<Case>{{19, 19}, {20, 21}, {100000, 11634}, {UINT32_MAX, 11634}, {0x80000000u, 11634}}) {
    EXPECT_EQ(SmallInt(c.in).Value(), c.out) << c.in;
  }
  EXPECT_EQ(SmallInt(300).Value(), 303);
  EXPECT_EQ(SmallInt(19).CompareTo(SmallInt(20)), -1);
  // Both inputs share code 20, so they compare equal after encoding although the integers
  // differed.
  EXPECT_EQ(SmallInt(21).CompareTo(SmallInt(20)), 0);
  EXPECT_TRUE(SmallInt(500) > SmallInt(400));
  // The text shows the decoded value, not the number that was passed in.
  EXPECT_EQ(SmallInt(20).ToString(), "21");
}

namespace {

// A record whose own fields are one long list of each kind.
class ListRecord final : public TelemetryData {
 public:
  std::string GroupName() const override { return "lists"; }
  std::vector<SmallInt> Ints;
  std::vector<SmallDecimal> Decimals;

 protected:
  // One function serves both directions: the same two calls write the lists or fill them,
  // depending on the serializer passed in. Their order is the layout, so swapping them would break
  // the bytes expected below.
  bool DoSerialize(Serializer::IBinarySerializer& dst) override {
    Utils::AddLongList(dst, Ints, SmallInt::FromRawData);
    Utils::AddLongList(dst, Decimals, SmallDecimal::FromRawData);
    return true;
  }
};

}  // namespace

TEST(LongListTests, FourByteCountAndOneByteElements) {
  ListRecord record;
  record.Ints = {SmallInt(19), SmallInt(20)};
  record.Decimals = {SmallDecimal(0.5f)};
  // The leading 00 is the absent tag list that comes before a record's own fields. Then come count
  // 2 with codes 13 and 14 (19 and 20), and count 1 with 02, which is 0.5 in quarters.
  EXPECT_EQ(Hex(TelemetryFactory::SerializeUncompressed(record)), "00 02 00 00 00 13 14 01 00 00 00 02");
  const ListRecord back = RoundTrip(record);
  EXPECT_EQ(back.Ints, record.Ints);
  EXPECT_EQ(back.Decimals, record.Decimals);
}

// A count read from a record is checked against the bytes left before any
// list is sized by it.
TEST(LongListTests, CountsBeyondTheDataAreRefused) {
  struct Case {
    const char* name;
    const char* bytes;
    bool negative;
  };
  // In the second case the count asks for 3 elements and 2 bytes follow. In the last one the first
  // list is validly empty, and the second claims 0x40000000 elements with nothing behind it, so
  // the check has to run for each list.
  const std::vector<Case> cases = {
      {"negative", "00 FF FF FF FF", true},
      {"one more than left", "00 03 00 00 00 01 02", false},
      {"huge", "00 FF FF FF 7F 01 02 03 04", false},
      {"second list", "00 00 00 00 00 00 00 00 40", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ListRecord record;
    if (c.negative) {
      EXPECT_THROW(ReadRaw(record, Bytes(c.bytes)), Shared::InvalidDataException);
    } else {
      EXPECT_THROW(ReadRaw(record, Bytes(c.bytes)), Shared::IndexOutOfRangeException);
    }
    // The throw alone would not show that the check came first; a small capacity shows that the
    // list was not sized from the claimed count.
    EXPECT_LE(record.Ints.capacity(), 16u);
  }
}

// SetTag and UnsetTag return whether the list changed, so a duplicate, an unknown tag and a
// nullopt all give false. The list itself is created by the first successful SetTag.
TEST(TelemetryDataTests, Tags) {
  Telemetries::TelemetryClientLog record;
  EXPECT_FALSE(record.HasTag("a"));
  EXPECT_EQ(record.TagsString(), "");
  EXPECT_FALSE(record.SetTag(std::nullopt));
  EXPECT_FALSE(record.UnsetTag("a"));
  EXPECT_TRUE(record.SetTag("a"));
  EXPECT_FALSE(record.SetTag("a"));
  EXPECT_TRUE(record.SetTag("b"));
  EXPECT_EQ(record.Tags()->size(), 2u);
  EXPECT_EQ(record.TagsString(), "a b");
  EXPECT_TRUE(record.HasTag("b"));
  EXPECT_FALSE(record.HasTag(std::nullopt));
  EXPECT_TRUE(record.UnsetTag("a"));
  EXPECT_FALSE(record.UnsetTag("a"));
  EXPECT_FALSE(record.UnsetTag(std::nullopt));
  EXPECT_EQ(record.TagsString(), "b");
  // The list stays once made, even empty.
  EXPECT_TRUE(record.UnsetTag("b"));
  EXPECT_TRUE(record.Tags().has_value());
  // An empty list and an absent one are different on the wire, so the emptiness has to come back
  // as a present list.
  const TelemetryClientLog back = RoundTrip(record);
  ASSERT_TRUE(back.Tags().has_value());
  EXPECT_TRUE(back.Tags()->empty());
}

TEST(TelemetryDataTests, NoTagListIsOneZeroByteAndReadsBackAbsent) {
  TelemetryClientLog record;
  // One zero byte each for the absent tag list, the absent file name and the absent data list.
  EXPECT_EQ(Hex(TelemetryFactory::SerializeUncompressed(record)), "00 00 00");
  TelemetryClientLog tagged;
  tagged.SetTag("x");
  tagged.SetTag("yz");
  TelemetryClientLog back;
  ReadRaw(back, Bytes("00 00 00"));
  // Absent is not the same as empty here, yet HasTag must still answer false without a list to
  // search.
  EXPECT_FALSE(back.Tags().has_value());
  EXPECT_FALSE(back.HasTag("x"));
  back = RoundTrip(tagged);
  EXPECT_EQ(back.TagsString(), "x yz");
}

// The text form, unlike the byte form, does not tell absent from empty: a missing file name prints
// as \"\" and a missing list as a pair of brackets.
TEST(TelemetryDataTests, TextForm) {
  TelemetryClientLog record("f.log", {"l1", "l2"});
  record.SetTag("x");
  EXPECT_EQ(record.ToString(),
            "\nTelemetryClientLog(GroupName: \"client-log\")\nTags: [\nx\n]\n\n"
            "fileName: \"f.log\"\ndata: [\nl1\nl2\n]\n\n\n");
  TelemetryClientLog empty;
  EXPECT_EQ(empty.ToString(),
            "\nTelemetryClientLog(GroupName: \"client-log\")\nTags: [\n]\n\nfileName: \"\"\ndata: [\n]\n\n\n");
  // The cast gives the bare nullptr a list type; a null list prints just like an empty one.
  EXPECT_EQ(TelemetryData::CollectionToString(static_cast<const std::vector<std::string>*>(nullptr)), "[\n]\n");
}

TEST(TelemetryKeyTests, TextForms) {
  const Shared::DateTime time(2019, 8, 1, 12, 0, 0, 999, Shared::DateTimeKind::Utc);
  const TelemetryKey key(time);
  EXPECT_EQ(key.KeyType(), TelemetryKey::Type::Common);
  // Time is printed as whole Unix seconds, so the 999 milliseconds are dropped rather than rounded
  // up to 1564660801.
  EXPECT_EQ(key.SerializeToString(), "{\n\"type\":0,\n\"time\":1564660800\n}");
  POHTelemetryKey player(time);
  // Ids that were not set are printed as -1, so the fields are present in the text either way.
  EXPECT_EQ(player.SerializeToString(), "{\n\"type\":1,\n\"time\":1564660800,\n\"playerId\":-1,\n\"battleId\":-1\n}");
  player.PlayerId = 77;
  // Larger than 32 bits can hold, so a battle id narrowed on its way to the text would show up
  // here.
  player.BattleId = 9000000000;
  // GetFields gives the inner lines alone, without the braces and the newline before the closing
  // one.
  EXPECT_EQ(player.GetFields(), "\n\"type\":1,\n\"time\":1564660800,\n\"playerId\":77,\n\"battleId\":9000000000");
  // Before 1970 the seconds are truncated toward zero.
  const TelemetryKey early(Shared::DateTime(1969, 12, 31, 23, 59, 58, 500, Shared::DateTimeKind::Utc));
  // The time is 1.5 seconds before the epoch; truncation gives -1 where rounding down would give
  // -2.
  EXPECT_EQ(early.SerializeToString(), "{\n\"type\":0,\n\"time\":-1\n}");
  const POHTelemetryKey now;
  EXPECT_EQ(now.Time().Kind(), Shared::DateTimeKind::Utc);
}

TEST(TimingHistogramTests, Buckets) {
  struct Case {
    float sample;
    int32_t bucket;
  };
  const std::vector<Case> cases = {
      {-0.5f, 0},  {0.0f, 0},    {0.0119f, 0}, {0.012f, 1},  {0.0149f, 1}, {0.015f, 2},
      {0.017f, 3}, {0.02f, 4},   {0.025f, 5},  {0.03f, 6},   {0.034f, 7},  {0.036f, 8},
      {0.04f, 9},  {0.0499f, 9}, {0.05f, 10},  {3.0f, 10},   {std::numeric_limits<float>::quiet_NaN(), 10},
  };
  for (const Case& c : cases) {
    TimingHistogram h;
    h.AddSample(c.sample);
    EXPECT_EQ(h.Total_Count, 1);
    // Looks at all buckets, not just the expected one, so a sample counted twice is caught too.
    for (int32_t b = 0; b < TimingHistogram::Buckets; ++b)
      EXPECT_EQ(h.BucketCount(b), b == c.bucket ? 1 : 0) << c.sample << " bucket " << b;
  }
  TimingHistogram h;
  h.AddSample(0.02f);
  h.Clear();
  EXPECT_EQ(h.Total_Count, 0);
  // This is the named field behind the bucket that the 0.02 sample went into, so Clear must reset
  // the buckets as well as the total.
  EXPECT_EQ(h.Interval_20_25_Count, 0);
}

TEST(TimingHistogramTests, Text) {
  TimingHistogram few;
  few.AddSample(0.05f);
  few.AddSample(0.04f);
  std::string text;
  // Two samples are too few for a breakdown, and the three used below are enough.
  few.FillStringBuilder(text, false);
  EXPECT_EQ(text, "No stats");

  TimingHistogram h;
  h.AddSample(0.010f);
  h.AddSample(0.010f);
  h.AddSample(0.090f);
  text.clear();
  h.FillStringBuilder(text, false);
  // Empty buckets are left out. The share is by number of samples, 2 of 3 = 66.67%, and the
  // seconds are the sum within the bucket, 0.010 + 0.010 = 0.02.
  EXPECT_EQ(text, "0-12 ms: (66.67%) 2 (0.02 sec)\n50-inf ms: (33.33%) 1 (0.09 sec)\n");
  text.clear();
  // The flag switches to a Markdown list with bold labels; the numbers stay the same.
  h.FillStringBuilder(text, true);
  EXPECT_EQ(text, "- **0-12 ms:** (66.67%) 2 (0.02 sec)\n- **50-inf ms:** (33.33%) 1 (0.09 sec)\n");
}

// These parts are written straight to a writer, without the tag byte that starts a full record. A
// string is its length plus one, then two bytes per character: \"m1\" starts with 03.
TEST(TelemetryInfoTests, LayoutsAndTexts) {
  BattleInfo battle(3, "m1");
  Serializer::DataWriter writer(Serializer::TrivialFactory::Instance());
  battle.Serialize(writer);
  // The mission before the mode.
  EXPECT_EQ(Hex(writer.ToArray()), "03 6D 00 31 00 03");
  EXPECT_EQ(battle.ToString(), "BattleInfo(BattleMode:3; MissionID:m1)");
  ClientInfo client;
  EXPECT_EQ(client.TargetFPS, 30);
  ClientInfo given("Pixel", 60, "eu-1");
  EXPECT_EQ(given.ToString(), "ClientInfo(DeviceModel:Pixel; TargetFPS:60; ServerName:eu-1)");
  // The writer is reused, so it is emptied first; otherwise the battle's bytes would stand in
  // front of the client's.
  writer.Reset();
  given.Serialize(writer);
  EXPECT_EQ(Hex(writer.ToArray()), "06 50 00 69 00 78 00 65 00 6C 00 3C 00 00 00 05 65 00 75 00 2D 00 31 00");
}

// Pings go through the one-byte code and speeds are kept as 16-bit counts of hundreds, so a point
// shows what was stored, not what was passed. Negative inputs become 0.
TEST(TelemetryTransportTests, StepsSaturate) {
  TelemetryTransport t("udp", 500);
  t.Step(-5, 300, 1000000000, 50);
  t.Step(20, 19, 12345, -7);
  EXPECT_EQ(t.MinPings()[0].Value(), 0);
  EXPECT_EQ(t.MaxPings()[0].Value(), 303);
  EXPECT_EQ(t.InSpeeds()[0], 65535);
  EXPECT_EQ(t.OutSpeeds()[0], 0);
  const auto points = t.PointList();
  ASSERT_EQ(points.size(), 2u);
  // 300 comes back as 303, its nearest code. The incoming speed stops at 65535 hundreds, and the
  // outgoing 50 is less than one hundred and becomes 0.
  EXPECT_EQ(points[0], TelemetryTransport::InfoRecord(0, 303, 0, 65535 * 100, 0));
  // The second step starts at 1 * 500 ms. Its pings were passed as 20 and 19 and come out in
  // order, with 20 decoded as 21; 12345 is cut to 123 hundreds.
  EXPECT_EQ(points[1], TelemetryTransport::InfoRecord(500, 19, 21, 12300, 0));
  // Each enumeration starts over; a reset is refused.
  auto e = t.Points();
  // Current has no value until the first MoveNext.
  EXPECT_THROW(e.Current(), Shared::InvalidOperationException);
  EXPECT_TRUE(e.MoveNext());
  EXPECT_THROW(e.Reset(), Shared::InvalidOperationException);
  auto again = t.Points();
  ASSERT_TRUE(again.MoveNext());
  EXPECT_EQ(again.Current().TimeMs, 0);
  EXPECT_EQ(t.TransportName(), "udp");
  EXPECT_EQ(TelemetryTransport().TransportName(), "unsuported");
}

TEST(TelemetryTransportTests, LayoutAndRoundTrip) {
  TelemetryTransport t("tcp", 1000);
  t.Step(10, 40, 300, 200);
  // Before Finish both totals are -1; received comes before sent.
  EXPECT_EQ(Hex(TelemetryFactory::SerializeUncompressed(t)),
            "00 04 74 00 63 00 70 00 E8 03 00 00 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF "
            "01 00 00 00 0A 1E 03 00 02 00");
  t.Finish(5000, 7);
  const TelemetryTransport back = RoundTrip(t);
  EXPECT_EQ(back.ReceivedTraffic(), 5000);
  EXPECT_EQ(back.SentTraffic(), 7);
  EXPECT_EQ(back.TimeStep(), 1000);
  EXPECT_EQ(back.TransportName(), "tcp");
  // The lists are compared after decoding on both sides, so the loss from the ping codes and the
  // speed units does not matter here.
  EXPECT_EQ(back.PointList(), t.PointList());
  // A null name reads back as none.
  TelemetryTransport unnamed;
  ReadRaw(unnamed, Bytes("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"));
  EXPECT_EQ(unnamed.TransportName(), "unsuported");
  EXPECT_TRUE(unnamed.PointList().empty());
}

TEST(TelemetryTransportTests, StepCountsBeyondTheDataAreRefused) {
  // A valid start of 22 bytes: no tags, an empty name (01), a four-byte time step and two
  // eight-byte totals. Whatever is appended begins with the step count.
  const std::string head = "00 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 ";
  struct Case {
    const char* name;
    std::string bytes;
  };
  for (const Case& c : std::vector<Case>{{"one step of five bytes", head + "01 00 00 00 01 02 03 04 05"},
                                         {"huge", head + "FF FF FF 7F 01 02 03 04 05 06"}}) {
    TelemetryTransport t;
    EXPECT_THROW(ReadRaw(t, Bytes(c.bytes)), Shared::IndexOutOfRangeException) << c.name;
  }
  TelemetryTransport t;
  // FE FF FF FF is -2. A negative count is invalid data in itself, whereas the counts above are
  // plausible numbers with too few bytes behind them.
  EXPECT_THROW(ReadRaw(t, Bytes(head + "FE FF FF FF")), Shared::InvalidDataException);
  // Exactly six bytes for one step is accepted, which fixes the lower edge of the check.
  ReadRaw(t, Bytes(head + "01 00 00 00 01 02 03 04 05 06"));
  EXPECT_EQ(t.PointList().size(), 1u);
}

TEST(TelemetryStateTimeTests, AbsentClientInfoIsOneZeroByte) {
  TelemetryStateTime state("Lobby", 2.5f);
  // The first 00 is the tag list and the second the client info. The last four bytes are 2.5 as a
  // little-endian float.
  EXPECT_EQ(Hex(TelemetryFactory::SerializeUncompressed(state)), "00 00 06 4C 00 6F 00 62 00 62 00 79 00 00 00 20 40");
  const TelemetryStateTime back = RoundTrip(state);
  EXPECT_EQ(back.ClientInfo(), nullptr);
  EXPECT_EQ(back.State(), "Lobby");
  EXPECT_EQ(back.Duration(), 2.5f);
  EXPECT_EQ(state.GroupName(), "state");
  EXPECT_EQ(state.ToString(), "\nTelemetryStateTime(GroupName: \"state\")\nTags: [\n]\n\n"
                              "ClientInfo: ,\nState: Lobby,\nDuration: 2.5,\n\n\n");
  // A present client info reads back.
  TelemetryStateTime withClient;
  // The byte after the tags is 01 for a present client info, followed by \"A\", the frame rate 30
  // and an empty server name. An empty string is 01, so it stays distinct from an absent one, 00.
  // The bars just separate the client info, the state and the duration.
  ReadRaw(withClient, Bytes("00 01 02 41 00 1E 00 00 00 01 | 01 | 00 00 80 3F"));
  ASSERT_NE(withClient.ClientInfo(), nullptr);
  EXPECT_EQ(withClient.ClientInfo()->DeviceModel, "A");
  EXPECT_EQ(withClient.ClientInfo()->TargetFPS, 30);
  EXPECT_EQ(withClient.State(), "");
  EXPECT_EQ(withClient.Duration(), 1.0f);
}

TEST(TelemetryGeoNodesTests, RoundTripAndText) {
  TelemetryGeoNodes geo;
  // The floats here are exact binary fractions, so they can be compared for equality and print
  // without rounding noise.
  geo.Lat = 52.5f;
  geo.Lon = 13.25f;
  geo.CountryCode = "DE";
  geo.IP = "10.0.0.1";
  geo.State = "done";
  geo.AdditionalData = "x";
  geo.Result = GeoNode{2, "fra", 0.125f, "9"};
  geo.AllNodes = std::vector<GeoNode>{GeoNode{1, "ams", 0.5f, "3"}, geo.Result};
  const TelemetryGeoNodes back = RoundTrip(geo);
  EXPECT_EQ(back.Lat, 52.5f);
  EXPECT_EQ(back.IP, "10.0.0.1");
  EXPECT_EQ(back.State, "done");
  EXPECT_EQ(back.Result, geo.Result);
  EXPECT_EQ(back.AllNodes, geo.AllNodes);
  EXPECT_EQ(geo.Result.ToString(), "(ID: 2, Name: fra, ConnectionTime: 0.125, Score: 9)");
  const std::string text = geo.ToString();
  EXPECT_NE(text.find("State: done,\nAdditionalData: x,\nResult: (ID: 2, Name: fra, ConnectionTime: 0.125, Score: 9),\n"
                      "Lat: 52.5,\nLon: 13.25,\nCountryCode: DE,\nIP: 10.0.0.1,\nAllNodes: [\n(ID: 1, Name: ams, "
                      "ConnectionTime: 0.5, Score: 3)\n(ID: 2, Name: fra, ConnectionTime: 0.125, Score: 9)\n]\n"),
            std::string::npos)
      << text;
  // No node list.
  TelemetryGeoNodes none;
  // A list that was never set must come back absent, not as an empty one.
  EXPECT_FALSE(RoundTrip(none).AllNodes.has_value());
}

TEST(TelemetryClientLogTests, RoundTrip) {
  // The empty middle line must not be dropped or turned into null, and the euro sign checks that
  // three bytes of UTF-8 survive the two-byte characters of the stored form.
  TelemetryClientLog log("client.log", {"first", "", "third \xE2\x82\xAC"});
  const TelemetryClientLog back = RoundTrip(log);
  EXPECT_EQ(back.FileName(), "client.log");
  EXPECT_EQ(back.Data(), log.Data());
  TelemetryClientLog empty;
  const TelemetryClientLog emptyBack = RoundTrip(empty);
  EXPECT_FALSE(emptyBack.FileName().has_value());
  EXPECT_FALSE(emptyBack.Data().has_value());
}

// The compressed form is a gzip stream; damaged, truncated, foreign or
// oversized input raises, never more than the bound is inflated.
TEST(TelemetryFactoryTests, CompressedFormAndBadInput) {
  TelemetryClientLog log("a", {"b"});
  const std::vector<uint8_t> packed = TelemetryFactory::Serialize(log);
  // A gzip stream has a ten-byte header and an eight-byte trailer, so anything shorter cannot be
  // one.
  ASSERT_GE(packed.size(), 18u);
  EXPECT_EQ(packed[0], 0x1F);
  EXPECT_EQ(packed[1], 0x8B);

  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> flipped = packed;
  flipped[packed.size() - 6] ^= 0x01;  // the CRC no longer matches
  // The cases fail at different stages: no header at all, a wrong one, a zlib wrapper instead of
  // gzip, a trailer cut off by five bytes, and a complete stream whose checksum disagrees. They
  // must all surface as the same exception.
  const std::vector<Case> damaged = {
      {"empty", {}},
      {"not gzip", Bytes("01 02 03 04 05 06 07 08 09 0A")},
      {"zlib stream", Serializer::Tools::ZlibDeflate(TelemetryFactory::SerializeUncompressed(log), 6)},
      {"truncated", std::vector<uint8_t>(packed.begin(), packed.end() - 5)},
      {"crc", flipped},
  };
  for (const Case& c : damaged) {
    TelemetryClientLog back;
    EXPECT_THROW(TelemetryFactory::DeSerialize(back, c.bytes), Shared::InvalidDataException) << c.name;
  }
  // A record cut short inside the gzip stream.
  TelemetryClientLog back;
  // The gzip stream is intact here, so the failure comes from the record reader: 05 announces four
  // characters, or eight bytes, and two are left.
  EXPECT_THROW(ReadRaw(back, Bytes("00 05 61 00")), Shared::IndexOutOfRangeException);

  // Highly compressible input stops at the bound.
  const Testing::Deadline deadline("the inflation bound of a telemetry record");
  // One byte over the limit is the smallest input that has to be refused, and zeros make it pack
  // into a tiny stream, so the packed size gives no hint of the inflated one.
  const std::vector<uint8_t> bomb = Serializer::Tools::GzipDeflate(std::vector<uint8_t>(TelemetryFactory::MaxRecordSize + 1, 0), 9);
  EXPECT_LT(bomb.size(), 64u * 1024);
  EXPECT_THROW(TelemetryFactory::DeSerialize(back, bomb), Shared::InvalidDataException);
  const std::vector<uint8_t> small = TelemetryFactory::Serialize(log);
  // The last argument replaces the default bound. The tags and the name alone take four bytes, so
  // with the data list the record cannot fit in 4 but does fit in 64.
  EXPECT_THROW(TelemetryFactory::DeSerialize(back, small.data(), small.size(), 4), Shared::InvalidDataException);
  TelemetryFactory::DeSerialize(back, small.data(), small.size(), 64);
  EXPECT_EQ(back.FileName(), "a");
}
