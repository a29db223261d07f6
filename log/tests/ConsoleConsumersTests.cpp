/*
 * Feeds hand-built JSON messages to the log consumers that print or keep text, then compares what
 * they rendered. Message builds the JSON, Deliver hands it over and frees it, and the checks read
 * a temporary stream, the entries of a replaced engine console, or the in-memory ring. One test
 * goes through the Log facade instead, inside a context pushed for it. The engine console is
 * swapped through a free function, so a test that replaces it holds a ConsoleGuard for its whole
 * body.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "log/Log.h"
#include "log/LogMessage.h"
#include "log/consumers/ConsoleConsumers.h"
#include "log/consumers/InMemoryLog.h"
#include "log/json/JsonObject.h"
#include "platform/engine/EngineConsole.h"

using namespace Shared;
using JsonFactory::IJsonObject;

namespace {

// Files each call under a letter for the method used. The lock covers the appends alone; tests
// read mEntries directly, so they do so after the last delivery.
class CapturingConsole final : public Platform::Engine::IEngineConsole {
 public:
  struct Entry {
    char kind;
    std::string text;
  };
  void Log(std::string_view text) override { Add('I', text); }
  void LogWarning(std::string_view text) override { Add('W', text); }
  void LogError(std::string_view text) override { Add('E', text); }
  std::vector<Entry> mEntries;

 private:
  void Add(char kind, std::string_view text) {
    std::lock_guard<std::mutex> lock(mLock);
    mEntries.push_back({kind, std::string(text)});
  }
  std::mutex mLock;
};

// Installs a capturing console for the length of a test.
struct ConsoleGuard {
  // Members are built in declaration order, so mConsole exists before its address is installed
  // here.
  ConsoleGuard() : mPrevious(Platform::Engine::SetEngineConsole(&mConsole)) {}
  // Runs before mConsole is destroyed, so the installed pointer does not dangle.
  ~ConsoleGuard() { Platform::Engine::SetEngineConsole(mPrevious); }
  CapturingConsole mConsole;
  Platform::Engine::IEngineConsole* mPrevious;
};

// The caller owns the result and has to free it. The two frames differ on purpose: the first has
// file and line and renders as "Loader.Run (Loader#12)", the second lacks both and renders as
// "Main.Start (#0)".
IJsonObject* Message(std::string_view severity, std::string_view text, bool frames = false) {
  IJsonObject* m = JsonFactory::JsonObject::Construct();
  m->AddElement("severity", severity);
  m->AddElement("msg", text);
  if (frames) {
    JsonFactory::IJsonArray* stack = m->AddArray("stack");
    IJsonObject* f0 = stack->AddObject();
    f0->AddElement("class", "Loader");
    f0->AddElement("method", "Run");
    f0->AddElement("file", "Loader");
    f0->AddElement("line", 12);
    IJsonObject* f1 = stack->AddObject();
    f1->AddElement("class", "Main");
    f1->AddElement("method", "Start");
  }
  return m;
}

// Frees the message straight after delivery, so a consumer has to take what it needs during the
// call.
void Deliver(Log::ILogConsumer& consumer, IJsonObject* m) {
  consumer.Message(Log::MessageData(m));
  m->Free();
}

std::string ReadAll(std::FILE* f) {
  // A stream opened for update needs a flush or a reposition between writing and reading.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buf[256];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0) text.append(buf, n);
  return text;
}

// HH:mm:ss,fff
bool IsTimeOfDay(const std::string& t) {
  // The length test comes first, which keeps the fixed indexes below in range.
  if (t.size() != 12 || t[2] != ':' || t[5] != ':' || t[8] != ',') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11}) {
    if (t[i] < '0' || t[i] > '9') return false;
  }
  // Both sides are digits by now, so text order equals number order: "23" passes, "24" fails.
  return t.substr(0, 2) < "24" && t[3] < '6' && t[6] < '6';
}

// Pins the clock, so the time stored with an entry can be compared exactly.
class FixedTimeList final : public LogConsumers::InMemoryLogList {
 public:
  using InMemoryLogList::InMemoryLogList;
  DateTime Now() const override { return DateTime(2020, 5, 6, 7, 8, 9, 10, DateTimeKind::Utc); }
};

}  // namespace

TEST(ConsoleConsumerTests, OneLinePerMessageWithFramesAfterATab) {
  std::FILE* f = std::tmpfile();
  ASSERT_NE(f, nullptr);
  LogConsumers::ConsoleConsumer console(f);
  Deliver(console, Message("INFO", "hello"));
  Deliver(console, Message("ERROR", "failed", true));
  // Each frame ends its own line and the message adds one more break, hence the empty line at the
  // end.
  EXPECT_EQ(ReadAll(f), "INFO: \"hello\"\nERROR: \"failed\"\tLoader.Run (Loader#12)\n\tMain.Start (#0)\n\n");
  std::fclose(f);
}

TEST(EngineLogConsumerTests, EntriesBySeverity) {
  ConsoleGuard guard;
  LogConsumers::EngineLogConsumer consumer;
  Deliver(consumer, Message("INFO", "info"));
  Deliver(consumer, Message("DEBUG", "debug"));
  Deliver(consumer, Message("WARN", "warn"));
  Deliver(consumer, Message("ERROR", "error", true));
  // An unknown severity and, below, a missing one both come out as errors.
  Deliver(consumer, Message("FATAL", "odd"));
  IJsonObject* noSeverity = JsonFactory::JsonObject::Construct();
  noSeverity->AddElement("msg", "none");
  Deliver(consumer, noSeverity);

  const auto& e = guard.mConsole.mEntries;
  ASSERT_EQ(e.size(), 6u);
  const std::string kinds = {e[0].kind, e[1].kind, e[2].kind, e[3].kind, e[4].kind, e[5].kind};
  EXPECT_EQ(kinds, "IIWEEE");
  // The consumer uses the real time here, so just the form of the first twelve characters is
  // checked.
  EXPECT_TRUE(IsTimeOfDay(e[0].text.substr(0, 12))) << e[0].text;
  EXPECT_EQ(e[0].text.substr(12), " \"info\"\n");
  EXPECT_TRUE(IsTimeOfDay(e[3].text.substr(0, 12))) << e[3].text;
  EXPECT_EQ(e[3].text.substr(12), " \"error\"\n\t\tLoader.Run (Loader#12)\n\t\tMain.Start (#0)\n");
}

TEST(EngineLogConsumerTests, RegisteredConsumerGetsFacadeMessages) {
  ConsoleGuard guard;
  LogConsumers::EngineLogConsumer consumer;
  Log::PushContext(nullptr);
  Log::SetLogFor(Log::Severity::INFO);
  Log::AddConsumer(&consumer, false);
  Log::i("value {0}", 5);
  Log::w("careful");
  // The context is popped and deleted while the consumer, a local declared before it, still
  // exists.
  Log::IContext* c = Log::PopContext();
  delete c;
  ASSERT_EQ(guard.mConsole.mEntries.size(), 2u);
  EXPECT_EQ(guard.mConsole.mEntries[0].kind, 'I');
  EXPECT_EQ(guard.mConsole.mEntries[0].text.substr(12), " \"value 5\"\n");
  EXPECT_EQ(guard.mConsole.mEntries[1].kind, 'W');
}

TEST(StudioDebugConsumerTests, RendersWithoutFailing) {
  LogConsumers::StudioDebugConsumer consumer;
  EXPECT_NO_THROW(Deliver(consumer, Message("INFO", "quiet", true)));
}

TEST(InMemoryLogListTests, RingKeepsTheNewestEntries) {
  FixedTimeList list(3);
  LogConsumers::InMemoryLogAccumulator accumulator(list);
  EXPECT_EQ(&accumulator.Logs(), &list);
  // Five messages go into three slots: m1 and m2 fall out, and index 0 is the oldest survivor, m3.
  for (int i = 1; i <= 5; ++i) Deliver(accumulator, Message(i == 4 ? "WARN" : "INFO", "m" + std::to_string(i)));
  ASSERT_EQ(list.Count(), 3);
  EXPECT_EQ(list.At(0).Text(), "\"m3\"");
  EXPECT_EQ(list.At(1).Text(), "\"m4\"");
  EXPECT_EQ(list.At(1).Severity(), "WARN");
  EXPECT_EQ(list.At(2).Text(), "\"m5\"");
  EXPECT_EQ(list.At(2).Time(), DateTime(2020, 5, 6, 7, 8, 9, 10));
  EXPECT_THROW(list.At(3), std::out_of_range);
  EXPECT_THROW(list.At(-1), std::out_of_range);
  list.Reinit(2);
  EXPECT_EQ(list.Count(), 0);
  Deliver(accumulator, Message("INFO", "after"));
  EXPECT_EQ(list.At(0).Text(), "\"after\"");
}

TEST(InMemoryLogListTests, StackFramesAndEmptyRing) {
  LogConsumers::InMemoryLogList list(2);
  IJsonObject* framed = Message("ERROR", "with frames", true);
  list.Append(Log::MessageData(framed));
  framed->Free();
  // Read after the message was freed, so the entry must hold its own text.
  const auto entry = list.At(0);
  EXPECT_EQ(entry.Stack(), (std::vector<std::string>{"Loader.Run (Loader#12)", "Main.Start (#0)"}));

  // A default-built list has no slots, and an append to it leaves it empty.
  LogConsumers::InMemoryLogList none;
  IJsonObject* m = Message("INFO", "x");
  none.Append(Log::MessageData(m));
  EXPECT_EQ(none.Count(), 0);
  m->Free();
  // A negative capacity counts as zero.
  LogConsumers::InMemoryLogList negative(-4);
  EXPECT_EQ(negative.Capacity(), 0);
}
