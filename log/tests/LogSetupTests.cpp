/*
 * Runs the logging set-up as a whole: RegisterLogger::init rotates the files, then makes the
 * console, file and log-stash consumers that the settings ask for, and Clear takes them away
 * again. The tests also cover the zip of the logs, the folder paths and the exception hooks. Since
 * all of this is process-wide state, each test builds a SetupFixture first, which gives it its own
 * folder and a quiet console and undoes the set-up at the end. Log-stash and file work runs partly
 * on other threads, so the tests wait for counts to change instead of checking them at once.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/Exceptions.h"
#include "log/consumers/LogStashTcpConsumer.h"
#include "log/setup/ExceptionScreen.h"
#include "log/setup/LogFilesManagement.h"
#include "log/setup/PersistentDataPath.h"
#include "log/setup/RegisterLogger.h"
#include "log/tests/LogTestSupport.h"
#include "log/tests/SinkTestSupport.h"
#include "platform/engine/EngineConsole.h"
#include "platform/net/Sockets.h"
#include "testing/LogCapture.h"
#include "testing/ZipReader.h"

using Client::ExceptionScreen;
using Client::PersistentDataPath;
using Client::Battle::LogSettings;
using Client::Battle::LogFilesManagement;
using Client::Battle::RegisterLogger;
using Shared::Log;
using SinkTest::ReadFile;
using SinkTest::WriteFile;

namespace fs = std::filesystem;

namespace {

// Takes the place of the engine console and keeps the texts of all three levels in one list. The
// lock is needed because lines can also be logged from pool and flusher threads while a test calls
// Count.
class QuietConsole final : public Platform::Engine::IEngineConsole {
 public:
  void Log(std::string_view text) override { Keep(text); }
  void LogWarning(std::string_view text) override { Keep(text); }
  void LogError(std::string_view text) override { Keep(text); }
  size_t Count() {
    std::lock_guard<std::mutex> lock(mLock);
    return mEntries.size();
  }

 private:
  void Keep(std::string_view text) {
    std::lock_guard<std::mutex> lock(mLock);
    mEntries.emplace_back(text);
  }
  std::mutex mLock;
  std::vector<std::string> mEntries;
};

// A persistent folder of its own, the engine console kept quiet, and the
// global logging state put back afterwards.
struct SetupFixture {
  // SetEngineConsole returns the console that was in use, and the destructor puts it back. The
  // address of console is passed here, so console must stay declared above previousConsole:
  // members are built in the order of their declaration.
  SetupFixture() : previousConsole(Platform::Engine::SetEngineConsole(&console)) {
    PersistentDataPath::SetPersistentDataPath(dir.Root().string());
  }
  ~SetupFixture() {
    // The consumers go first, while the folder and the quiet console still exist. Their threads
    // end a little later, hence the two waits before the console is swapped back and the members
    // are destroyed.
    RegisterLogger::Clear();
    SinkTest::WaitUntil([this] { return LogConsumers::LogStashTcpConsumer::LiveCount() == liveBefore; });
    // A file consumer's flusher thread logs its end after the test: let it.
    SinkTest::WaitUntil([this] { return LogConsumers::FileFlusher::LiveCount() == flushersBefore; });
    // The log-stash set-up adds this tag to the global log, where it would show up in the lines of
    // later tests.
    Log::Tags().Remove("build");
    PersistentDataPath::SetPersistentDataPath(std::nullopt);
    Platform::Engine::SetEngineConsole(previousConsole);
    // init turns the engine's stack traces off for each kind, so they are set back one by one.
    for (int32_t kind = 0; kind < Platform::Engine::LogTypeCount; ++kind)
      Platform::Engine::SetStackTraceLogType(static_cast<Platform::Engine::LogType>(kind),
                                             Platform::Engine::StackTraceLogType::ScriptOnly);
  }

  std::string Logs(const std::string& name = "") const { return (dir.Root() / "Logs" / name).string(); }
  // File name to content for the whole folder, so one comparison finds missing, extra and mixed-up
  // files. The folder must exist, or the directory iterator throws.
  std::map<std::string, std::string> LogFolder() const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(Logs())) out[e.path().filename().string()] = ReadFile(e.path());
    return out;
  }
  static LogSettings Config() {
    LogSettings config;
    config.consoleLogSeverity = Log::Severity::DEBUG;
    return config;
  }
  // The same with log-stash on, to a server of ours on this machine.
  static LogSettings LogStashConfig(int32_t port) {
    LogSettings config = Config();
    config.writeToLogStash = true;
    config.logStashHost = "127.0.0.1";
    config.logStashPort = port;
    return config;
  }

  // Declared first and therefore destroyed last, after the destructor above has cleared the
  // consumers.
  LogTest::GlobalLogGuard guard;
  SinkTest::TempDir dir;
  QuietConsole console;
  Platform::Engine::IEngineConsole* previousConsole;
  // Both counts are taken before the test sets anything up. The destructor waits for these values
  // and not for zero, so consumers that already existed do not matter.
  int32_t liveBefore = LogConsumers::LogStashTcpConsumer::LiveCount();
  int32_t flushersBefore = LogConsumers::FileFlusher::LiveCount();
};

// The texts that hold `part` (tags come before the message).
std::vector<std::string> TextsWith(const Testing::LogCapture& capture, const std::string& part) {
  std::vector<std::string> out;
  for (const auto& text : capture.Texts()) {
    if (text.find(part) != std::string::npos) out.push_back(text);
  }
  return out;
}

}  // namespace

// Rotation keeps the backups below the limit, each moved up by one, and the
// previous run's file becomes Log001; names that are no backup stay.
TEST(LogSetupTests, RotationMovesBackupsUpAndDeletesThosePastTheLimit) {
  struct Case {
    int32_t limit;
    std::map<std::string, std::string> expected;
  };
  // The files hold their own old names, so each pair reads as new name and old name. With limit 3,
  // Log becomes Log001, Log001 becomes Log002 and Log002 becomes Log003, while the old Log003 and
  // Log007 are gone. Limit 0 still keeps the previous run as Log001. With limit 10 the gap stays:
  // Log007 becomes Log008.
  const std::vector<Case> cases = {
      {3, {{"Log001", "Log"}, {"Log002", "Log001"}, {"Log003", "Log002"}, {"LogABC", "LogABC"}}},
      {1, {{"Log001", "Log"}, {"LogABC", "LogABC"}}},
      {0, {{"Log001", "Log"}, {"LogABC", "LogABC"}}},
      {10,
       {{"Log001", "Log"},
        {"Log002", "Log001"},
        {"Log003", "Log002"},
        {"Log004", "Log003"},
        {"Log008", "Log007"},
        {"LogABC", "LogABC"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    SetupFixture f;
    fs::create_directories(f.Logs());
    for (const char* name : {"Log", "Log001", "Log002", "Log003", "Log007", "LogABC"}) WriteFile(f.Logs(name), name);
    LogSettings config = SetupFixture::Config();
    // logToConsole stays at its default here, and file logging needs both switches.
    config.logToFile = true;
    config.logToFileBackupCount = c.limit;
    // The console switch is off: the files rotate, and no file consumer is made.
    RegisterLogger::init(config, true);
    EXPECT_EQ(RegisterLogger::ConsumerCount(), 0);
    Log::i("written nowhere");
    RegisterLogger::Clear();
    // No expected map has a Log entry: the old file was moved away, and without a file consumer no
    // new one is written.
    EXPECT_EQ(f.LogFolder(), c.expected);
  }
}

// The set-up in its order: the console consumer, then the file consumer,
// which writes the current file; a second set-up without rotation leaves
// the backups alone and appends to the same file.
TEST(LogSetupTests, ConsoleAndFileConsumersInOrderAndTheSecondSetUpAppends) {
  SetupFixture f;
  Testing::LogCapture capture;
  fs::create_directories(f.Logs());
  WriteFile(f.Logs("Log"), "previous run\n");
  WriteFile(f.Logs("Log001"), "older run\n");
  LogSettings config = SetupFixture::Config();
  config.logToConsole = true;
  config.logToFile = true;
  config.logToFileBackupCount = 5;
  RegisterLogger::init(config, true);
  EXPECT_EQ(RegisterLogger::ConsumerCount(), 2);
  EXPECT_EQ(Log::AppId(), "client");
  EXPECT_EQ(Log::LogFor(), Log::Severity::DEBUG);
  // init must have set each kind to None; the fixture's destructor sets them back.
  for (int32_t kind = 0; kind < Platform::Engine::LogTypeCount; ++kind)
    EXPECT_EQ(Platform::Engine::GetStackTraceLogType(static_cast<Platform::Engine::LogType>(kind)),
              Platform::Engine::StackTraceLogType::None);
  // Both switches announce themselves with a line, and the positions of those lines show the order
  // of the set-up.
  const auto texts = capture.Texts();
  const auto console = std::find(texts.begin(), texts.end(), "LOGTOCONSOLE ON");
  const auto file = std::find(texts.begin(), texts.end(), "LOGTOFILE ON");
  ASSERT_NE(console, texts.end());
  ASSERT_NE(file, texts.end());
  EXPECT_LT(console, file);
  EXPECT_GT(f.console.Count(), 0u);
  Log::i("first set-up");

  // False means no rotation. Rotating again would move the first set-up's file to Log001 and leave
  // four files instead of three.
  RegisterLogger::init(config, false);
  Log::i("second set-up");
  // The consumers are cleared before the folder is read, so that both lines have reached the file.
  RegisterLogger::Clear();

  const auto folder = f.LogFolder();
  EXPECT_EQ(folder.at("Log001"), "previous run\n");
  EXPECT_EQ(folder.at("Log002"), "older run\n");
  EXPECT_EQ(folder.size(), 3u);
  const std::string current = folder.at("Log");
  const size_t first = current.find("\"first set-up\"");
  const size_t second = current.find("\"second set-up\"");
  ASSERT_NE(first, std::string::npos) << current;
  ASSERT_NE(second, std::string::npos) << current;
  EXPECT_LT(first, second);
  EXPECT_NE(current.find("LOGTOFILE ON"), std::string::npos);
}

// Without a persistent folder there is no file logging and no rotation,
// and one line says so.
TEST(LogSetupTests, NoPersistentFolderSkipsFileLoggingWithOneLine) {
  SetupFixture f;
  // The fixture has just set a folder; this takes it away again. f.Logs() still names the place
  // where the files would have gone, which is how the test sees that nothing was created.
  PersistentDataPath::SetPersistentDataPath(std::nullopt);
  Testing::LogCapture capture;
  LogSettings config = SetupFixture::Config();
  config.logToConsole = true;
  config.logToFile = true;
  config.logToFileBackupCount = 3;
  EXPECT_NO_THROW(RegisterLogger::init(config, true));
  // Only the console consumer is left: a missing folder turns off file logging but does not stop
  // the rest of the set-up.
  EXPECT_EQ(RegisterLogger::ConsumerCount(), 1);
  EXPECT_EQ(TextsWith(capture, "LOGTOFILE"),
            std::vector<std::string>{"LOGTOFILE OFF: there is no persistent data folder"});
  EXPECT_FALSE(fs::exists(f.Logs()));
  EXPECT_THROW(LogFilesManagement::GetLogsDirectiory(), Shared::InvalidOperationException);
}

// Log-stash is set up on a pool thread: the build tag, the connecting line,
// then the consumer; a later set-up without it removes it again.
TEST(LogSetupTests, LogStashConsumerIsSetUpOnThePoolAndRemovedByTheNextSetUp) {
  SetupFixture f;
  Testing::LogCapture capture;
  // Port 0 lets the system choose a free port, which LocalPort then reports. The server must
  // listen before init runs, as the connection is made in the background.
  Platform::Net::TcpListener server("127.0.0.1", 0);
  server.Start(4);
  LogSettings config = SetupFixture::LogStashConfig(server.LocalPort());
  config.buildVersion = "7.1.0";
  RegisterLogger::init(config, true);
  auto connection = server.AcceptTcpClient(10000);
  ASSERT_TRUE(connection);
  // The connection can be accepted before the consumer is registered. A line logged in between
  // would not reach log-stash, so the test waits for the count first.
  ASSERT_TRUE(SinkTest::WaitUntil([] { return RegisterLogger::TcpConsumerCount() == 1; }));
  // The build tag in front of the text shows that the tag was added before this line was logged.
  EXPECT_EQ(TextsWith(capture, "Connecting to LogStash"),
            std::vector<std::string>{"build=7.1.0; \"Connecting to LogStash on 127.0.0.1:" +
                                     std::to_string(server.LocalPort()) + "\""});
  Log::i("through log-stash");
  // Other lines may come first (the connection's driver announces its thread).
  nlohmann::json message;
  for (int i = 0; i < 10 && message.is_null(); ++i) {
    for (const std::string& line : SinkTest::Lines(SinkTest::ReadLines(*connection, 1))) {
      const auto parsed = nlohmann::json::parse(line);
      if (parsed["msg"] == "through log-stash") message = parsed;
    }
  }
  ASSERT_FALSE(message.is_null());
  EXPECT_EQ(message["app_id"], "client");
  EXPECT_EQ(message["tags_list"][0]["build"], "7.1.0");

  // Pausing and resuming with a live consumer must not upset the removal that follows.
  RegisterLogger::PauseTcpSend(true);
  RegisterLogger::PauseTcpSend(false);

  config.writeToLogStash = false;
  RegisterLogger::init(config, false);
  // The consumer leaves the register at once, but the object itself ends on its own time, so the
  // live count needs a wait.
  EXPECT_EQ(RegisterLogger::TcpConsumerCount(), 0);
  EXPECT_TRUE(SinkTest::WaitUntil([&f] { return LogConsumers::LogStashTcpConsumer::LiveCount() == f.liveBefore; }));
  // What was still sent, then the end of the stream.
  char buf[4096];
  // An empty result means that Receive gave no answer, and 0 means that the other side closed the
  // connection. The loop stops at either, and the checks after it accept only the close.
  std::optional<size_t> got;
  for (int i = 0; i < 100; ++i) {
    got = connection->Receive(buf, sizeof(buf), 10000);
    if (!got || *got == 0) break;
  }
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 0u) << "the connection is closed";
}

// A work item of a set-up that was cleared before it ran registers nothing
// and connects nowhere.
TEST(LogSetupTests, StaleLogStashWorkItemRegistersNothing) {
  SetupFixture f;
  Testing::LogCapture capture;
  Platform::Net::TcpListener server("127.0.0.1", 0);
  server.Start(4);
  LogSettings config = SetupFixture::LogStashConfig(server.LocalPort());
  for (const bool laterInit : {false, true}) {
    SCOPED_TRACE(laterInit ? "a later init" : "Clear");
    // With the pool blocked, the work item that init queues cannot run before the Clear or the
    // second init below. Without the check on Blocked the item might already have run, and the
    // test would prove nothing.
    SinkTest::PoolBlocker blocker(Platform::Threading::ThreadPool::Default());
    ASSERT_TRUE(blocker.Blocked());
    RegisterLogger::init(config, false);
    if (laterInit) {
      LogSettings without = config;
      without.writeToLogStash = false;
      RegisterLogger::init(without, false);
    } else {
      RegisterLogger::Clear();
    }
    // The queued item gets its turn here. The checks must come after this, since before it nothing
    // could have been registered anyway.
    ASSERT_TRUE(blocker.Drain());
    EXPECT_EQ(RegisterLogger::TcpConsumerCount(), 0);
    // No connection is waiting at the listener, so the stale item gave up before it tried to
    // connect, not only before it registered.
    EXPECT_FALSE(server.Pending());
    EXPECT_TRUE(TextsWith(capture, "Connecting").empty());
  }
  RegisterLogger::PauseTcpSend(true);  // with no log-stash consumer: nothing
}

// The zip holds the current file and the backups up to the limit, at the
// archive's root, byte for byte.
TEST(LogSetupTests, ZipOfAllLogsHoldsTheCurrentFileAndBackupsUpToTheLimit) {
  SetupFixture f;
  Testing::LogCapture capture;
  fs::create_directories(f.Logs());
  fs::create_directories(f.Logs("Log009"));  // a folder, not a file
  // Log002 is larger than 64 KiB, so its content does not fit a single 65536-byte buffer.
  const std::map<std::string, std::string> files = {{"Log", "current\n"},    {"Log001", "one\n"},
                                                    {"Log002", std::string(70000, 'z')}, {"Log003", "three\n"},
                                                    {"LogABC", "not a backup\n"}, {"Log", "current\n"}};
  for (const auto& [name, text] : files) WriteFile(f.Logs(name), text);
  std::ostringstream zip;
  // Limit 2 lets in Log, Log001 and Log002. Log003 is past the limit and LogABC has no backup
  // number.
  LogFilesManagement::GetZipWithAllLogs(2, zip);
  EXPECT_EQ(capture.Formatted(), std::vector<std::string>{"WARN ZIP ALL LOGS"});
  const std::string bytes = zip.str();
  const auto contents = Testing::ReadZip(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  ASSERT_TRUE(contents.Ok) << contents.Error;
  ASSERT_EQ(contents.Entries.size(), 3u);
  EXPECT_EQ(contents.Entries[0].Name, "Log");
  // The current file must come first, but the order of the backups is left open, so their names
  // are sorted before the comparison.
  std::vector<std::string> backups = {contents.Entries[1].Name, contents.Entries[2].Name};
  std::sort(backups.begin(), backups.end());
  EXPECT_EQ(backups, (std::vector<std::string>{"Log001", "Log002"}));
  for (const auto& entry : contents.Entries) {
    EXPECT_EQ(std::string(entry.Bytes.begin(), entry.Bytes.end()), files.at(entry.Name)) << entry.Name;
  }
}

TEST(LogSetupTests, LogFolderPaths) {
  SetupFixture f;
  EXPECT_FALSE(fs::exists(f.Logs()));
  // GetLogsDirectiory also creates the folder, as the checks before and after it show. f.Logs()
  // ends in a separator because its name is empty, and parent_path drops it for the comparison.
  EXPECT_EQ(fs::path(LogFilesManagement::GetLogsDirectiory()), fs::path(f.Logs()).parent_path());
  EXPECT_TRUE(fs::is_directory(f.Logs()));
  EXPECT_EQ(LogFilesManagement::GetCurrentFullLogName(), f.Logs("Log"));
  // A backup name is Log and exactly three digits, so Log000 is number 0. Two digits, four digits,
  // a sign, letters or another prefix give -1.
  const std::vector<std::pair<std::string, int32_t>> names = {
      {"Log001", 1}, {"Log000", 0}, {"Log999", 999}, {"LogABC", -1}, {"Log01", -1}, {"Log0001", -1}, {"Log-01", -1},
      {"Lag001", -1}, {"Log", -1}};
  for (const auto& [name, number] : names) EXPECT_EQ(LogFilesManagement::BackupNumber(name), number) << name;
}

// The exception hooks: only the exception kind is logged and shown, the
// screen only in a developer build and only once per run.
TEST(LogSetupTests, ExceptionHooksLogAndShowTheFirstExceptionOnly) {
  SetupFixture f;
  Testing::LogCapture capture;
  std::vector<std::string> shown;
  std::mutex shownLock;
  // The handler refers to locals of this test, so it must be taken out again before the test ends.
  // It locks because the hook is made to be called from any thread.
  ExceptionScreen::SetShowHandler([&](const std::string& text) {
    std::lock_guard<std::mutex> lock(shownLock);
    shown.push_back(text);
  });
  ExceptionScreen::Rearm();
  ExceptionScreen::SetDeveloperBuild(false);
  // Outside a developer build the exception is logged but not shown. It does not use up the one
  // showing either, as "second" still appears below.
  RegisterLogger::OnLogMessageReceivedThreaded("first", "at A", Platform::Engine::LogType::Exception);
  EXPECT_TRUE(shown.empty()) << "not a developer build";
  ExceptionScreen::SetDeveloperBuild(true);
  // An Error is neither shown nor logged by the hook: "plain" is missing from both lists below.
  RegisterLogger::OnLogMessageReceivedThreaded("plain", "at B", Platform::Engine::LogType::Error);
  RegisterLogger::OnLogMessageReceivedThreaded("second", "at C", Platform::Engine::LogType::Exception);
  RegisterLogger::OnLogMessageReceivedThreaded("third", "at D", Platform::Engine::LogType::Exception);
  EXPECT_EQ(shown, std::vector<std::string>{"second\nat C"});
  EXPECT_EQ(capture.Formatted(),
            (std::vector<std::string>{"ERROR first\nat A", "ERROR second\nat C", "ERROR third\nat D"}));

  // Through the subscriptions, twice subscribed and once counted.
  const int32_t engineBefore = Platform::Engine::LogMessageReceivedThreadedCount();
  const size_t facadeBefore = Log::OnException().Count();
  RegisterLogger::SubscribeExceptionHooks();
  RegisterLogger::SubscribeExceptionHooks();
  EXPECT_EQ(Platform::Engine::LogMessageReceivedThreadedCount(), engineBefore + 1);
  EXPECT_EQ(Log::OnException().Count(), facadeBefore + 1);
  capture.Clear();
  // The screen was used up by "second", so it is armed again before each of the two exceptions
  // below.
  ExceptionScreen::Rearm();
  Platform::Engine::LogException("engine exception");
  ASSERT_EQ(shown.size(), 2u);
  // Only the start is compared, because the stack text after the line break depends on the build.
  EXPECT_EQ(shown[1].rfind("engine exception\n", 0), 0u);
  // A double subscription would have logged the exception twice.
  EXPECT_EQ(capture.Count(), 1u);
  ExceptionScreen::Rearm();
  // This one comes in through the Log facade's own event, not through the engine's.
  Log::wtf(std::runtime_error("reported"));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[2].rfind("reported\n", 0), 0u);

  // One call undoes both subscriptions, as the second one added nothing.
  RegisterLogger::UnsubscribeExceptionHooks();
  EXPECT_EQ(Platform::Engine::LogMessageReceivedThreadedCount(), engineBefore);
  EXPECT_EQ(Log::OnException().Count(), facadeBefore);
  ExceptionScreen::SetShowHandler({});
  ExceptionScreen::SetDeveloperBuild(false);
  ExceptionScreen::Rearm();
}
