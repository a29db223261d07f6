/*
 * Runs the file log consumers against real temporary folders and reads back what reached the disk:
 * line format, moving old files aside, failures, threads and shutdown. Most cases use FileFixture,
 * whose messages pass through a context into the consumer's queue and reach the file when the test
 * ticks the runner by hand or releases the consumer. The clock is manual too, so dates in lines
 * and file names are fixed. The last two tests replace the manual runner with a real thread and a
 * thread pool.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/logic/PeriodicLogicThreadPoolDriver.h"
#include "core/logic/PeriodicLogicThreadedDriver.h"
#include "core/time/Stopwatch.h"
#include "log/LogContext.h"
#include "log/consumers/FileLogConsumers.h"
#include "log/tests/SinkTestSupport.h"
#include "platform/files/Files.h"
#include "testing/LogCapture.h"

using LogConsumers::FileFlusher;
using LogConsumers::FileLogConsumer;
using LogConsumers::RawJsonFileLogConsumer;
using Shared::DateTime;
using Shared::DateTimeKind;
using Shared::Log;
using SinkTest::ManualRunner;
using SinkTest::ReadFile;
using SinkTest::TempDir;

namespace fs = std::filesystem;

namespace {

// The fixture's clock starts here, which is why moved files end in 2019.08.01 unless a test gives
// the old file another date.
const DateTime AUG1 = DateTime(2019, 8, 1, 10, 0, 0, 0, DateTimeKind::Utc);

// Turns ticks into milliseconds since the Unix epoch, the form the file-time setter takes; AUG1
// becomes 1564653600000.
int64_t UnixMsOf(DateTime t) {
  return (t.Ticks() - DateTime::UnixEpochTicks) / Shared::SystemTimeSpan::TicksPerMillisecond;
}

// A consumer in a context of its own, with a clock and a manual runner; the
// context holds the consumer's reference.
struct FileFixture {
  explicit FileFixture(const std::string& path, int64_t maxSize = 0, bool splitByDate = false,
                       bool splitByRun = false, bool json = false, LogConsumers::FileErrorHandler onError = {})
      : clock(AUG1) {
    context.SetLogFor(Log::Severity::DEBUG);
    context.Tags().Add("build", std::string_view("1.2"));
    if (json) {
      consumer = new RawJsonFileLogConsumer(runner, Shared::DeltaTime(100), path, maxSize, splitByDate, splitByRun,
                                            RawJsonFileLogConsumer::JsonBytesPool(), std::move(onError), clock);
    } else {
      consumer = new FileLogConsumer(runner, Shared::DeltaTime(100), path, maxSize, splitByDate, splitByRun,
                                     FileLogConsumer::DefaultBytesPool(), std::move(onError), clock);
    }
    // From here the context owns the consumer; the raw pointer stays valid until Release.
    context.AddConsumer(consumer, false);
  }
  // The body runs before the members are destroyed, so the consumer closes while the clock and the
  // runner it was given still exist.
  ~FileFixture() { Release(); }

  // Stamps the message with the manual clock. The default threshold keeps call stacks out of INFO
  // and WARN lines, so tests can compare those exactly.
  void Write(Log::Severity severity, std::string_view text, Log::Severity ignoreStackFor = Log::Severity::ERROR) {
    context.Message(SinkTest::BuildMessage(severity, text, clock.Now(), ignoreStackFor), severity);
  }
  // Queued lines stay off the disk until this is called or the consumer is released.
  bool Tick() { return runner.TickLatest(); }
  // The context lets go of the consumer: it writes out and closes.
  void Release() {
    // Tests release early to look at the closed file and the destructor calls again; the flag
    // keeps the context from being destroyed twice.
    if (released) return;
    released = true;
    context.Destroy();
  }

  // The clock and the runner are declared before the context, so they are destroyed after it.
  Shared::ManualTickSource clock;
  ManualRunner runner;
  Shared::Log::Context context;
  LogConsumers::BaseFileLogConsumer* consumer = nullptr;
  bool released = false;
};

std::vector<std::string> FilesIn(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(FileLogConsumerTests, TextLineHasQuotedTimeSeverityTabsTagsAndQuotedMessage) {
  TempDir dir;
  const std::string path = dir / "app.log";
  FileFixture f(path);
  f.Write(Log::Severity::INFO, "hello");
  f.Write(Log::Severity::WARN, "line one\nline two");
  ASSERT_TRUE(f.Tick());
  // The text form writes a line break inside a message as it is: two messages take up three lines
  // of the file.
  EXPECT_EQ(ReadFile(path),
            "\"2019-08-01 10:00:00,000\" INFO:\t\tbuild=1.2; \"hello\"\n"
            "\"2019-08-01 10:00:00,000\" WARN:\t\tbuild=1.2; \"line one\nline two\"\n");
}

// A message whose severity is below the stack threshold carries its call
// stack: one line per frame, each after five tabs.
TEST(FileLogConsumerTests, StackFramesFollowOnLinesOfTheirOwnAfterFiveTabs) {
  TempDir dir;
  const std::string path = dir / "app.log";
  FileFixture f(path);
  f.Write(Log::Severity::ERROR, "broken", Log::Severity::INFO);
  ASSERT_TRUE(f.Tick());
  const auto lines = SinkTest::Lines(ReadFile(path));
  // The frames depend on the real call stack, so the test asks for at least one and checks its
  // indent, not its text.
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines[0], "\"2019-08-01 10:00:00,000\" ERROR:\t\tbuild=1.2; \"broken\"");
  for (size_t i = 1; i < lines.size(); ++i) {
    // Searching backwards from position 0 can match just at the start, which makes this a prefix
    // test.
    EXPECT_EQ(lines[i].rfind("\t\t\t\t\t", 0), 0u) << lines[i];
    EXPECT_GT(lines[i].size(), 5u);
  }
}

TEST(FileLogConsumerTests, JsonConsumerWritesOneObjectPerLine) {
  TempDir dir;
  const std::string path = dir / "app.json";
  FileFixture f(path, 0, false, false, true);
  f.Write(Log::Severity::INFO, "first");
  f.Write(Log::Severity::ERROR, "second\nwith a break");
  ASSERT_TRUE(f.Tick());
  const auto lines = SinkTest::Lines(ReadFile(path));
  // JSON escapes the break inside the second message, so here two messages are two lines, and
  // parsing brings the break back.
  ASSERT_EQ(lines.size(), 2u);
  const auto first = nlohmann::json::parse(lines[0]);
  const auto second = nlohmann::json::parse(lines[1]);
  EXPECT_EQ(first["msg"], "first");
  EXPECT_EQ(first["severity"], "INFO");
  EXPECT_EQ(second["msg"], "second\nwith a break");
  EXPECT_EQ(first["time"], "2019-08-01 10:00:00,000");
  ASSERT_TRUE(first["tags_list"].is_array());
  EXPECT_EQ(first["tags_list"][0]["build"], "1.2");
}

TEST(FileLogConsumerTests, MissingDirectoryIsMadeWithTheFile) {
  TempDir dir;
  const std::string path = dir / "deep/er/app.log";
  FileFixture f(path);
  EXPECT_TRUE(f.consumer->IsFlushing());
  // Checked before anything is written: the file and its folders come with the start of the
  // consumer, not with the first line.
  EXPECT_TRUE(fs::exists(path));
  f.Write(Log::Severity::INFO, "x");
  f.Tick();
  EXPECT_NE(ReadFile(path).find("\"x\""), std::string::npos);
}

TEST(FileLogConsumerTests, ReleaseWritesOutEverythingQueuedAndClosesTheFile) {
  TempDir dir;
  const std::string path = dir / "app.log";
  FileFixture f(path);
  for (int i = 0; i < 50; ++i) f.Write(Log::Severity::INFO, "m" + std::to_string(i));
  // No tick has run, so the file exists but is empty and all 50 messages are still queued.
  EXPECT_EQ(ReadFile(path), "");
  f.Release();
  const auto lines = SinkTest::Lines(ReadFile(path));
  ASSERT_EQ(lines.size(), 50u);
  EXPECT_NE(lines[49].find("\"m49\""), std::string::npos);
}

// The names a file is moved aside under, table by table of what already
// lies in the folder.
TEST(FileLogConsumerTests, NextFileNameCountsUpFromTheNumberedSiblings) {
  struct Case {
    const char* name;
    std::vector<std::string> existing;
    std::string expected;
  };
  // The next number is one above the highest valid sibling, so the gap between 1 and 7 is not
  // filled. A suffix counts if it has four characters that parse as a number; "abcd" and "00042"
  // are passed over, and so are files of another date.
  const std::vector<Case> cases = {
      {"nothing there", {}, "app.log.2019.08.01"},
      {"dated name taken", {"app.log.2019.08.01"}, "app.log.2019.08.01_0001"},
      {"numbers 1 and 7", {"app.log.2019.08.01", "app.log.2019.08.01_0001", "app.log.2019.08.01_0007"},
       "app.log.2019.08.01_0008"},
      {"suffix that does not parse", {"app.log.2019.08.01", "app.log.2019.08.01_abcd"}, "app.log.2019.08.01_0001"},
      {"five characters are no sibling", {"app.log.2019.08.01", "app.log.2019.08.01_00042"},
       "app.log.2019.08.01_0001"},
      {"other date", {"app.log.2019.08.02", "app.log.2019.08.02_0003"}, "app.log.2019.08.01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    for (const std::string& name : c.existing) SinkTest::WriteFile(dir / name, "x");
    EXPECT_EQ(FileFlusher::GetNextFileName(dir / "app.log", AUG1), dir / c.expected);
  }
}

// Splitting by run: every start moves the existing file aside, under the
// date it was last written.
TEST(FileLogConsumerTests, SplitByRunMovesTheOldFileAsideAtEveryStart) {
  TempDir dir;
  const std::string path = dir / "app.log";
  for (int run = 0; run < 3; ++run) {
    SinkTest::WriteFile(path, "run " + std::to_string(run) + "\n");
    // The file was really written just now; without this its new name would carry the day of the
    // test run.
    Platform::Files::SetLastWriteTimeUnixMs(path, UnixMsOf(AUG1));
    // Lives for one pass of the loop, so the file is closed again before the next pass writes it.
    // Run 0 takes the plain dated name, run 1 gets _0001 and run 2 gets _0002.
    FileFixture f(path, 0, false, true);
    EXPECT_EQ(ReadFile(path), "");
  }
  EXPECT_EQ(FilesIn(dir.Root()), (std::vector<std::string>{"app.log", "app.log.2019.08.01", "app.log.2019.08.01_0001",
                                                             "app.log.2019.08.01_0002"}));
  EXPECT_EQ(ReadFile(dir / "app.log.2019.08.01"), "run 0\n");
  EXPECT_EQ(ReadFile(dir / "app.log.2019.08.01_0002"), "run 2\n");
}

// What a start does with an existing file, by the flags.
TEST(FileLogConsumerTests, StartKeepsOrMovesTheExistingFile) {
  struct Case {
    const char* name;
    int64_t maxSize;
    bool splitByDate;
    DateTime written;
    bool moved;
  };
  // The clock stands at 10:00 on 1 August. A file written at 23:00 the evening before is eleven
  // hours old and still moves, so the calendar day decides, not the age. The file holds 10 bytes:
  // a limit of 10 counts as reached, one of 100 does not, and 0 sets no limit.
  const std::vector<Case> cases = {
      {"no flags", 0, false, DateTime(2019, 7, 1, 0, 0, 0, 0, DateTimeKind::Utc), false},
      {"by date, written today", 0, true, AUG1, false},
      {"by date, written the day before", 0, true, DateTime(2019, 7, 31, 23, 0, 0, 0, DateTimeKind::Utc), true},
      {"size limit not reached", 100, false, AUG1, false},
      {"size limit reached", 10, false, AUG1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir / "app.log";
    SinkTest::WriteFile(path, "0123456789");
    Platform::Files::SetLastWriteTimeUnixMs(path, UnixMsOf(c.written));
    FileFixture f(path, c.maxSize, c.splitByDate);
    EXPECT_EQ(ReadFile(path), c.moved ? "" : "0123456789");
    EXPECT_EQ(FilesIn(dir.Root()).size(), c.moved ? 2u : 1u);
    if (c.moved) {
      // The name takes the day the file was last written, not the day of the start.
      EXPECT_EQ(ReadFile(path + "." + c.written.ToString("yyyy.MM.dd")), "0123456789");
    }
  }
}

// The tick that finds the limit reached moves the file aside and writes its
// own messages into a fresh one.
TEST(FileLogConsumerTests, SizeLimitRotatesAtTheTickThatFindsItReached) {
  TempDir dir;
  const std::string path = dir / "app.log";
  FileFixture f(path, 1000);
  // Each line is 75 or 76 bytes, so this one tick writes about 2270 bytes, well past the limit of
  // 1000. The file is not split midway, because the size is judged ahead of a tick's own writing.
  for (int i = 0; i < 30; ++i) f.Write(Log::Severity::INFO, "first batch message number " + std::to_string(i));
  f.Tick();
  const std::string firstBatch = ReadFile(path);
  ASSERT_GE(firstBatch.size(), 1000u);
  // This message is queued before the move but belongs to the fresh file, since the move comes
  // first in the tick.
  f.Write(Log::Severity::INFO, "second batch");
  f.Tick();
  EXPECT_EQ(ReadFile(dir / "app.log.2019.08.01"), firstBatch);
  EXPECT_EQ(ReadFile(path), "\"2019-08-01 10:00:00,000\" INFO:\t\tbuild=1.2; \"second batch\"\n");
  // Below the limit the file goes on.
  f.Write(Log::Severity::INFO, "third");
  f.Tick();
  // The fresh file is far below 1000 bytes, so the third message joins the second.
  EXPECT_EQ(SinkTest::Lines(ReadFile(path)).size(), 2u);
}

TEST(FileLogConsumerTests, FirstTickAfterMidnightMovesTheFileAsideUnderTheDayBefore) {
  TempDir dir;
  const std::string path = dir / "app.log";
  FileFixture f(path, 0, true);
  f.Write(Log::Severity::INFO, "before midnight");
  f.Tick();
  f.clock.Advance(Shared::SystemTimeSpan(14, 0, 1));  // 2019-08-02 00:00:01
  // Queued on the new day and written by the same tick that moves the old file, so it must not end
  // up under the old date.
  f.Write(Log::Severity::INFO, "after midnight");
  f.Tick();
  EXPECT_NE(ReadFile(dir / "app.log.2019.08.01").find("before midnight"), std::string::npos);
  const std::string current = ReadFile(path);
  EXPECT_NE(current.find("after midnight"), std::string::npos);
  EXPECT_EQ(current.find("before midnight"), std::string::npos);
}

// A file that cannot be made: the start is logged and refused, messages
// queue and are dropped, nothing reaches the logging thread.
TEST(FileLogConsumerTests, FailedStartIsLoggedAndTheConsumerStaysHarmless) {
  TempDir dir;
  // A plain file stands where a folder is needed, so the path cannot be made, whatever rights the
  // user has.
  SinkTest::WriteFile(dir / "plain", "a file, not a folder");
  // Set up before the fixture, because the error is logged while the consumer is being
  // constructed.
  Testing::LogCapture capture;
  FileFixture f(dir / "plain/sub/app.log");
  EXPECT_FALSE(f.consumer->IsFlushing());
  EXPECT_EQ(f.runner.Started(), 0);
  bool reported = false;
  for (const auto& line : capture.Lines()) reported = reported || line.Severity == "ERROR";
  EXPECT_TRUE(reported);
  // No flusher was started to empty the queue, so these calls must cope with one that does not
  // drain, and the release after them must still return.
  for (int i = 0; i < 400; ++i) f.Write(Log::Severity::INFO, "dropped sooner or later");
  f.Release();
}

// Write errors during ticks go to the error handler; logging goes on.
TEST(FileLogConsumerTests, TickErrorsGoToTheHandler) {
  // This Linux device opens normally but fails each write for lack of space, so the start succeeds
  // and the error appears at the tick.
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  // Declared before the fixture, so a handler call made while the fixture is torn down still finds
  // the list.
  std::vector<std::string> errors;
  FileFixture f("/dev/full", 0, false, false, false,
                [&errors](const std::exception& e) { errors.emplace_back(e.what()); });
  ASSERT_TRUE(f.consumer->IsFlushing());
  f.Write(Log::Severity::INFO, "no room");
  f.Tick();
  ASSERT_EQ(errors.size(), 1u);
  f.Write(Log::Severity::INFO, "still no room");
  f.Tick();
  // The first failure does not stop the consumer: the second tick tries again and reports again.
  EXPECT_GE(errors.size(), 2u);
}

// Several threads log through one consumer whose flusher runs on its own
// thread: every line arrives whole and each thread's lines in order.
TEST(FileLogConsumerTests, ConcurrentWritersKeepLinesWholeAndInOrder) {
  TempDir dir;
  const std::string path = dir / "app.log";
  Shared::PeriodicLogicThreadedRunner runner(&Shared::FrontLogger());
  Shared::Log::Context context;
  context.SetLogFor(Log::Severity::DEBUG);
  auto* consumer =
      new FileLogConsumer(runner, Shared::DeltaTime(2), path, 0, false, false, FileLogConsumer::DefaultBytesPool(), {});
  // The consumer now has two references, one from its creation and this one, matched by the two
  // Release calls below.
  consumer->AddRef();  // the writers' reference
  constexpr int THREADS = 4;
  constexpr int MESSAGES = 300;
  std::vector<std::thread> writers;
  for (int t = 0; t < THREADS; ++t) {
    writers.emplace_back([consumer, t] {
      for (int i = 0; i < MESSAGES; ++i) {
        JsonFactory::IJsonObject* message = SinkTest::BuildMessage(
            Log::Severity::INFO, "writer " + std::to_string(t) + " message " + std::to_string(i), AUG1);
        consumer->Message(Shared::Log::MessageData(message, Log::Severity::INFO));
        message->Free();
        // Giving up the processor on every sixteenth message mixes the writers more.
        if (i % 16 == 0) std::this_thread::yield();
      }
    });
  }
  for (auto& w : writers) w.join();
  // Comes after the joins, so no thread still uses the consumer. The second call drops the last
  // reference, which writes out and closes the file before it is read.
  consumer->Release();
  consumer->Release();

  std::map<int, int> last;
  size_t count = 0;
  for (const std::string& line : SinkTest::Lines(ReadFile(path))) {
    int writer = -1;
    int number = -1;
    // The result is 2 only if the fixed text matches up to both numbers, so a line torn or mixed
    // with another before that point fails here.
    ASSERT_EQ(std::sscanf(line.c_str(), "\"2019-08-01 10:00:00,000\" INFO:\t\t\"writer %d message %d\"", &writer,
                          &number),
              2)
        << line;
    auto it = last.find(writer);
    if (it != last.end()) {
      // Numbers must rise within one writer, but gaps are allowed.
      EXPECT_GT(number, it->second);
    }
    last[writer] = number;
    ++count;
  }
  EXPECT_GT(count, 0u);
  // Messages may be dropped when the queue is full, so the count has just bounds: at least 1, at
  // most 4 * 300 = 1200.
  EXPECT_LE(count, size_t(THREADS * MESSAGES));
}

// The process ending with the consumer still in place: shutting down the
// pool that drives the flushes writes out the last lines and closes the
// file, long before the next flush was due.
TEST(FileLogConsumerTests, PoolShutdownWritesTheLastLinesOfAPoolDrivenConsumer) {
  TempDir dir;
  const std::string path = dir / "app.log";
  Platform::Threading::ThreadPool pool(2, "LogTestPool");
  Shared::PeriodicLogicThreadPoolRunner runner(nullptr, &pool);
  Shared::Log::Context context;
  context.SetLogFor(Log::Severity::DEBUG);
  Shared::ManualTickSource clock(AUG1);
  // The period is far longer than the test, so the check does not rest on a periodic flush falling
  // due.
  auto* consumer = new FileLogConsumer(runner, Shared::DeltaTime(3600 * 1000), path, 0, false, false,
                                       FileLogConsumer::DefaultBytesPool(), {}, clock);
  context.AddConsumer(consumer, false);
  for (int i = 0; i < 30; ++i) {
    context.Message(SinkTest::BuildMessage(Log::Severity::INFO, "last" + std::to_string(i), clock.Now()),
                    Log::Severity::INFO);
  }
  EXPECT_TRUE(pool.Shutdown());
  // Read before the context is destroyed, which shows that the pool's shutdown was enough to write
  // all 30 lines.
  const auto lines = SinkTest::Lines(ReadFile(path));
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_NE(lines[29].find("\"last29\""), std::string::npos);
  // Destroyed by hand while the clock, declared after the context, still exists. A release after
  // the shutdown must not write the lines a second time.
  context.Destroy();
  EXPECT_EQ(SinkTest::Lines(ReadFile(path)).size(), 30u);
}
