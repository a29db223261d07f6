/*
 * Drives the byte queue, its chunked character buffer and the log line formatters directly, with
 * no file or socket behind them. In the queue tests a small formatter supplies exact text, Write
 * cuts it into UTF-8 segments and an enumerator drains them, so that sizes, order and array reuse
 * can be checked. The limits of 24576 bytes a segment and 256 queued segments run through the
 * expected numbers. The character buffer tests use tiny chunks to force boundaries, and the last
 * test compares whole formatted lines.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/text/Utf16.h"
#include "core/time/DateTime.h"
#include "log/LogMessage.h"
#include "log/buffer/BytesBuffer.h"
#include "log/buffer/CharBuffer.h"
#include "log/buffer/LogFormatters.h"
#include "log/json/JsonObject.h"
#include "log/json/JsonUtils.h"

using LogConsumers::BytesBuffer;
using LogConsumers::CharBuffer;

namespace {

// Writes whatever text the test gives it, ignoring the message.
class TextFormatter final : public LogConsumers::ILogFormatter {
 public:
  void Format(const Shared::Log::MessageData&, CharBuffer& buffer) override {
    if (mThrow) {
      // Text is written before the throw, so that the failure test can tell whether a half-built
      // line is left behind for the next message.
      buffer.Write(std::string_view("half a line"));
      throw std::runtime_error("formatter broke");
    }
    buffer.Write(std::string_view(mText));
  }
  std::string mText;
  bool mThrow = false;
};

struct Fixture {
  Fixture() {
    auto f = std::make_unique<TextFormatter>();
    formatter = f.get();
    buffer = std::make_unique<BytesBuffer>(std::move(f));
  }
  bool Write(const std::string& text) {
    formatter->mText = text;
    return buffer->Write(Shared::Log::MessageData(nullptr));
  }
  struct Drained {
    std::string Text;
    size_t ArrayLength;
    const uint8_t* Array;
  };
  // Empties the queue and copies each text, since the array behind a segment is reused later. The
  // Array pointer is kept only to compare identities and must not be read through.
  std::vector<Drained> Drain() {
    std::vector<Drained> out;
    auto segments = buffer->GetEnumerator();
    while (segments.MoveNext()) {
      const BytesBuffer::Segment& s = segments.Current();
      out.push_back({std::string(reinterpret_cast<const char*>(s.Data()), size_t(s.Count)), s.Array.size(),
                     s.Array.data()});
    }
    return out;
  }
  TextFormatter* formatter;
  std::unique_ptr<BytesBuffer> buffer;
};

std::string Repeat(std::string_view piece, size_t times) {
  std::string s;
  for (size_t i = 0; i < times; ++i) s.append(piece);
  return s;
}

bool WellFormed(std::string_view text) {
  for (size_t pos = 0; pos < text.size();) {
    const size_t n = Shared::Utf16::SequenceLength(text, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

const std::string EURO = "\xE2\x82\xAC";         // 3 bytes
const std::string EMOJI = "\xF0\x9F\x98\x80";    // 4 bytes

// The tag the concurrent test's formatter repeats, per writing thread.
thread_local std::string tTag;

}  // namespace

// Segments are sized by the bytes the text really takes in UTF-8, so text
// of several bytes per character is never dropped.
TEST(BytesBufferTests, SegmentsAreSizedByTheirUtf8Length) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<size_t> counts;
    std::vector<size_t> arrays;
  };
  // A segment holds at most 24576 bytes, and its array is the smallest power of two, from 256 up,
  // that fits: 257 bytes take 512, and 30000 split into 24576 in 32768 and 5424 in 8192. Nine
  // thousand three-byte characters are 27000 bytes, of which 8192 characters fill the first
  // segment exactly. The emoji case has 24577 bytes: 1 + 6143 * 4 = 24573 stay, and the last 4
  // move on.
  const std::vector<Case> cases = {
      {"100 ascii", std::string(100, 'a'), {100}, {256}},
      {"200 ascii", std::string(200, 'a'), {200}, {256}},
      {"256 ascii", std::string(256, 'a'), {256}, {256}},
      {"257 ascii", std::string(257, 'a'), {257}, {512}},
      {"100 three-byte chars", Repeat(EURO, 100), {300}, {512}},
      {"one full chunk", std::string(24576, 'x'), {24576}, {32768}},
      {"30000 ascii", std::string(30000, 'a'), {24576, 5424}, {32768, 8192}},
      {"three-byte chars over a chunk", Repeat(EURO, 9000), {24576, 2424}, {32768, 4096}},
      // The emoji that straddles the chunk end moves to the next chunk whole.
      {"four-byte char at the chunk end", "a" + Repeat(EMOJI, 6144), {24573, 4}, {32768, 256}},
      {"malformed bytes", std::string(200, '\xFF'), {600}, {1024}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    EXPECT_TRUE(f.Write(c.text));
    const auto drained = f.Drain();
    ASSERT_EQ(drained.size(), c.counts.size());
    std::string joined;
    for (size_t i = 0; i < drained.size(); ++i) {
      EXPECT_EQ(drained[i].Text.size(), c.counts[i]) << i;
      EXPECT_EQ(drained[i].ArrayLength, c.arrays[i]) << i;
      EXPECT_TRUE(WellFormed(drained[i].Text)) << i;
      joined += drained[i].Text;
    }
    if (WellFormed(c.text)) {
      EXPECT_EQ(joined, c.text);
    } else {
      // Each 0xFF byte comes out as the three-byte replacement character, so 200 bytes in give 600
      // out.
      EXPECT_EQ(joined, Repeat("\xEF\xBF\xBD", c.text.size()));
    }
  }
}

TEST(BytesBufferTests, EmptyMessageQueuesNothing) {
  Fixture f;
  EXPECT_TRUE(f.Write(""));
  EXPECT_TRUE(f.Drain().empty());
}

// A message that does not fit the queue whole is not queued at all: no half
// line reaches the file or the socket.
TEST(BytesBufferTests, FullQueueRefusesAWholeMessage) {
  Fixture f;
  // These take 255 of the 256 slots with one segment each. The 30000 bytes below need two and are
  // refused, while a one-segment message still gets the last slot.
  for (int i = 0; i < 255; ++i) ASSERT_TRUE(f.Write("m" + std::to_string(i))) << i;
  // Two segments, one slot left.
  EXPECT_FALSE(f.Write(std::string(30000, 'b')));
  EXPECT_TRUE(f.Write("last"));
  EXPECT_FALSE(f.Write("over"));
  const auto drained = f.Drain();
  ASSERT_EQ(drained.size(), 256u);
  EXPECT_EQ(drained.front().Text, "m0");
  EXPECT_EQ(drained[254].Text, "m254");
  EXPECT_EQ(drained.back().Text, "last");
  // Room again after the drain.
  EXPECT_TRUE(f.Write(std::string(30000, 'b')));
  EXPECT_EQ(f.Drain().size(), 2u);
}

// A message of more segments than the queue holds can never be queued.
TEST(BytesBufferTests, MessageLongerThanTheQueueIsRefused) {
  Fixture f;
  EXPECT_FALSE(f.Write(std::string(size_t(24576) * 256 + 1, 'z')));
  EXPECT_TRUE(f.Drain().empty());
  EXPECT_TRUE(f.Write("after"));
  EXPECT_EQ(f.Drain().size(), 1u);
}

TEST(BytesBufferTests, DrainedArraysAreReusedBySizeClass) {
  Fixture f;
  // 100 bytes use a 256-byte array and 5000 an 8192-byte one. The second round asks for the sizes
  // in the opposite order, 8192 for 5000 and then 256 for 120, so the crossed pointers show that
  // arrays are picked by size and not by age.
  ASSERT_TRUE(f.Write(std::string(100, 'a')));
  ASSERT_TRUE(f.Write(std::string(5000, 'b')));
  const auto first = f.Drain();
  ASSERT_EQ(first.size(), 2u);
  ASSERT_TRUE(f.Write(std::string(5000, 'c')));
  ASSERT_TRUE(f.Write(std::string(120, 'd')));
  const auto second = f.Drain();
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0].Array, first[1].Array);
  EXPECT_EQ(second[1].Array, first[0].Array);
}

// A drain that stops early loses nothing: what its batch still held goes
// back in front of what was queued meanwhile, in order.
TEST(BytesBufferTests, EnumerationStoppedEarlyPutsTheRestBack) {
  Fixture f;
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(f.Write("a" + std::to_string(i)));
  {
    // The end of the enumerator's scope puts the rest of the batch back. a0 and a1 were handed out
    // and count as consumed, a1 too although the drain stopped on it; b0 was queued meanwhile and
    // ends up last.
    auto segments = f.buffer->GetEnumerator();
    ASSERT_TRUE(segments.MoveNext());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(segments.Current().Data()), 2), "a0");
    ASSERT_TRUE(segments.MoveNext());
    ASSERT_TRUE(f.Write("b0"));
  }
  std::vector<std::string> order;
  for (const auto& d : f.Drain()) order.push_back(d.Text);
  EXPECT_EQ(order, (std::vector<std::string>{"a2", "a3", "a4", "b0"}));
  // The queue is full while a batch is out: the batch still goes back.
  for (int i = 0; i < 256; ++i) ASSERT_TRUE(f.Write("c" + std::to_string(i)));
  {
    auto segments = f.buffer->GetEnumerator();
    ASSERT_TRUE(segments.MoveNext());
    // The batch taken out made room for as many.
    for (int i = 0; i < BytesBuffer::Enumerator::BatchSize; ++i) ASSERT_TRUE(f.Write("d" + std::to_string(i)));
    EXPECT_FALSE(f.Write("refused"));
  }
  const auto drained = f.Drain();
  // Of the batch only c0 was consumed, so BatchSize - 1 segments return to a queue already at 256.
  // That makes 255 + BatchSize, for once above the limit that Write keeps.
  ASSERT_EQ(drained.size(), size_t(255 + BytesBuffer::Enumerator::BatchSize));
  EXPECT_EQ(drained.front().Text, "c1");
  EXPECT_EQ(drained[254].Text, "c255");
  EXPECT_EQ(drained.back().Text, "d" + std::to_string(BytesBuffer::Enumerator::BatchSize - 1));
}

TEST(BytesBufferTests, ClearDropsWhatWaits) {
  Fixture f;
  ASSERT_TRUE(f.Write("one"));
  ASSERT_TRUE(f.Write("two"));
  f.buffer->Clear();
  EXPECT_TRUE(f.Drain().empty());
  EXPECT_TRUE(f.Write("three"));
  EXPECT_EQ(f.Drain().front().Text, "three");
}

TEST(BytesBufferTests, FormatterFailurePassesAfterCleanUp) {
  Fixture f;
  f.formatter->mThrow = true;
  EXPECT_THROW(f.Write("ignored"), std::runtime_error);
  f.formatter->mThrow = false;
  EXPECT_TRUE(f.Drain().empty());
  EXPECT_TRUE(f.Write("next"));
  const auto drained = f.Drain();
  ASSERT_EQ(drained.size(), 1u);
  EXPECT_EQ(drained[0].Text, "next");
}

// Writers on several threads while one thread drains: every message either
// arrives whole, its segments one right after the other, or not at all.
TEST(BytesBufferTests, SegmentsOfOneMessageStayTogether) {
  // Each message: its writer's tag repeated over two chunks and more.
  struct Tagged final : LogConsumers::ILogFormatter {
    void Format(const Shared::Log::MessageData&, CharBuffer& buffer) override {
      for (int i = 0; i < 2600; ++i) buffer.Write(std::string_view(tTag));
    }
  };
  BytesBuffer buffer(std::make_unique<Tagged>());
  constexpr int THREADS = 4;
  constexpr int MESSAGES = 60;
  std::atomic<int> writersLeft{THREADS};
  std::atomic<int> accepted{0};
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([&, t] {
      for (int n = 0; n < MESSAGES; ++n) {
        char tag[16];
        // The fixed width matters: one digit for the thread and three for the message give 7
        // bytes, so 2600 repeats make 18200 and the stream can be cut at multiples of that.
        std::snprintf(tag, sizeof(tag), "<%d:%03d>", t, n);  // 7 bytes, 18200 per message
        tTag.assign(tag, 7);
        if (buffer.Write(Shared::Log::MessageData(nullptr))) ++accepted;
      }
      --writersLeft;
    });
  }
  std::string stream;
  for (int rounds = 0; rounds < 1000000; ++rounds) {
    // Read before draining, not after: zero here means that the writes are finished, so the drain
    // that follows takes the rest. Read afterwards, it could end the loop with a message still
    // queued.
    const bool done = writersLeft.load() == 0;
    auto segments = buffer.GetEnumerator();
    while (segments.MoveNext())
      stream.append(reinterpret_cast<const char*>(segments.Current().Data()), size_t(segments.Current().Count));
    if (done) break;
    std::this_thread::yield();
  }
  for (auto& w : writers) w.join();
  {
    auto segments = buffer.GetEnumerator();
    while (segments.MoveNext())
      stream.append(reinterpret_cast<const char*>(segments.Current().Data()), size_t(segments.Current().Count));
  }
  ASSERT_EQ(stream.size() % 18200, 0u);
  // A refused message adds to neither side, so the two counts agree only when refusals leave no
  // bytes.
  EXPECT_EQ(int(stream.size() / 18200), accepted.load());
  for (size_t at = 0; at < stream.size(); at += 18200) {
    const std::string tag = stream.substr(at, 7);
    ASSERT_EQ(stream.compare(at, 18200, Repeat(tag, 2600)), 0) << "message at " << at << " is interleaved";
  }
  // Without this the loop above would pass on an empty stream.
  EXPECT_GT(accepted.load(), 0);
}

// Chunk boundaries never cut a character: with tiny chunks every chunk is
// well-formed and the chunks together are the text.
TEST(CharBufferTests, ChunksEndOnCharacterBoundaries) {
  struct Case {
    const char* name;
    std::vector<std::string> writes;  // single characters go through Write(char)
  };
  // With 8-byte chunks, seven letters leave one free byte, so the euro sign moves whole to the
  // next chunk. Byte by byte, x, the euro sign, y and three bytes of the emoji come to exactly 8;
  // its last byte arrives later, so the three already written must move along with it.
  const std::vector<Case> cases = {
      {"ascii", {std::string(21, 'a')}},
      {"euro at the boundary", {"aaaaaaa" + EURO + "bb"}},
      {"emojis", {"a", EMOJI, EMOJI, "b", EMOJI, EMOJI, EMOJI}},
      {"byte by byte", {"x", "\xE2", "\x82", "\xAC", "y", "\xF0", "\x9F", "\x98", "\x80", "z", "z", "z", "z", "z"}},
      {"mixed", {EURO + EMOJI + "abc" + EURO + EURO + EMOJI + "!"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the buffer, which hands its arrays back to it and must be destroyed first.
    CharBuffer::CharArrayPool pool(-1);
    CharBuffer buffer(pool, 8);
    std::string expected;
    for (const std::string& w : c.writes) {
      if (w.size() == 1) buffer.Write(w[0]);
      else buffer.Write(std::string_view(w));
      expected += w;
    }
    std::string joined;
    auto chunks = buffer.GetEnumerator();
    while (chunks.MoveNext()) {
      const std::string_view text = chunks.Current().Text();
      EXPECT_LE(text.size(), 8u);
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(WellFormed(text)) << joined.size();
      joined.append(text);
    }
    EXPECT_EQ(joined, expected);
  }
}

TEST(CharBufferTests, ChunksGoBackToThePool) {
  CharBuffer::CharArrayPool pool(-1);
  CharBuffer buffer(pool, 4);
  buffer.Write(std::string_view("0123456789"));  // three chunks
  {
    auto chunks = buffer.GetEnumerator();
    int n = 0;
    while (chunks.MoveNext()) ++n;
    EXPECT_EQ(n, 3);
  }
  buffer.Write(std::string_view("abcdefgh"));
  buffer.Clear();
  // The buffer keeps one chunk for its next message; the others are back.
  int pooled = 0;
  CharBuffer::CharArray a;
  while (pool.TryPop(a)) ++pooled;
  // Three arrays were made for the 10 bytes (4 + 4 + 2), and the 8 bytes after them needed no
  // more: one is kept, two are pooled. The counting loop has also emptied the pool.
  EXPECT_EQ(pooled, 2);
  // Three bytes fit the kept chunk. The next five bring it to 8 bytes, or two chunks, and with the
  // pool empty the second is new, so Clear returns exactly one.
  buffer.Write(std::string_view("abc"));
  EXPECT_FALSE(pool.TryPop(a));
  buffer.Write(std::string_view("defgh"));
  buffer.Clear();
  EXPECT_TRUE(pool.TryPop(a));
  EXPECT_FALSE(pool.TryPop(a));
}

namespace {

const Shared::DateTime TIME(2019, 1, 2, 3, 4, 5, 6, Shared::DateTimeKind::Utc);

// Formats into a fresh buffer and joins its chunks. The message stays the caller's, so one object
// can go through several formatters before it is freed.
std::string FormatOnce(LogConsumers::ILogFormatter& formatter, JsonFactory::IJsonObject* message) {
  CharBuffer::CharArrayPool pool(-1);
  CharBuffer buffer(pool, 24576);
  formatter.Format(Shared::Log::MessageData(message), buffer);
  std::string text;
  auto chunks = buffer.GetEnumerator();
  while (chunks.MoveNext()) text.append(chunks.Current().Text());
  return text;
}

}  // namespace

TEST(LogFormattersTests, TextLineJsonLineAndLogStash) {
  JsonFactory::IJsonObject* m =
      Shared::LogMessageBuilder::Build(Shared::Log::Severity::INFO, Shared::Log::Severity::ERROR, "hello\nworld", {}, TIME);
  JsonFactory::IJsonArray* tags = m->AddArray("tags_list");
  JsonFactory::IJsonObject* build = tags->AddObject();
  build->AddElement("build", "1.2");
  JsonFactory::IJsonArray* stack = m->AddArray("stack");
  JsonFactory::IJsonObject* frame = stack->AddObject();
  frame->AddElement("class", "Loader");
  frame->AddElement("method", "Run()");
  frame = stack->AddObject();
  frame->AddElement("class", "Main");
  frame->AddElement("method", "Start(int)");
  frame->AddElement("file", "Main.cpp");
  frame->AddElement("line", int64_t{7});

  LogConsumers::FileLogFormatter text;
  // The text line keeps the message's line break as it is. The first frame has no file or line and
  // prints as (#0), the second as (Main.cpp#7); the 6 milliseconds of TIME print as 006.
  EXPECT_EQ(FormatOnce(text, m),
            "\"2019-01-02 03:04:05,006\" INFO:\t\tbuild=1.2; \"hello\nworld\"\n"
            "\t\t\t\t\tLoader.Run() (#0)\n"
            "\t\t\t\t\tMain.Start(int) (Main.cpp#7)\n");

  std::string json;
  JsonFactory::JsonUtils::Serialize(*m, json);
  LogConsumers::RawJsonFileLogFormatter raw;
  LogConsumers::Tcp::LogStashLogFormatter stash;
  const std::string rawLine = FormatOnce(raw, m);
  EXPECT_EQ(rawLine, json + "\n");
  EXPECT_EQ(FormatOnce(stash, m), rawLine);
  // A line break of the message stays inside the one JSON line.
  EXPECT_EQ(rawLine.find('\n'), rawLine.size() - 1);
  m->Free();
}
