#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "log/probes/DebugTools.h"
#include "log/probes/ImgPrinter.h"
#include "log/probes/ObjectTracer.h"
#include "log/probes/Probes.h"
#include "log/probes/RefCounter.h"
#include "log/probes/Statistics.h"
#include "log/tests/TracedObjects.h"
#include "platform/engine/EngineTime.h"
#include "platform/engine/Texture.h"
#include "platform/memory/MemoryManager.h"
#include "testing/LogCapture.h"
#include "testing/PngReader.h"
#include "testing/TempFolder.h"

using DBG::Statistics;
using Platform::Engine::Rgba32;

namespace {

// Installs itself as the engine's time source and puts the earlier one back at its end, so nested
// instances must end in reverse order. The member now is declared before previous, so it already
// has its value when the object is installed.
struct ManualTime final : Platform::Engine::IEngineTime {
  ManualTime() : previous(Platform::Engine::SetEngineTime(this)) {}
  ~ManualTime() override { Platform::Engine::SetEngineTime(previous); }
  double RealtimeSinceStartup() const override { return now; }
  double now = 0;
  Platform::Engine::IEngineTime* previous;
};

struct ManualMemory {
  ManualMemory() : previous(Platform::Memory::SetMemoryManager(&memory)) {}
  ~ManualMemory() { Platform::Memory::SetMemoryManager(previous); }
  // Must stay declared before previous, whose initializer installs it: members are built in
  // declaration order, so the manager is complete by then.
  Platform::Memory::HeadlessMemoryManager memory;
  Platform::Memory::IMemoryManager* previous;
};

}  // namespace

TEST(ProbesTests, TimeProbeMeasuresBetweenPoints) {
  ManualTime time;
  DBG::TimeProbe probe;
  time.now = 10.0;
  probe.Begin();
  time.now = 10.5;
  probe.Probe("a");
  time.now = 11.0;
  probe.Probe("b");
  // Each point holds the time since the point before it, and the total runs from Begin to the last
  // point.
  EXPECT_EQ(probe.ToString(), "<TOTAL>: 1\na: 0.5\nb: 0.5\n");

  // A repeated point keeps its place and takes the newer amount.
  time.now = 0;
  probe.Begin();
  time.now = 1;
  probe.Probe("a");
  time.now = 3;
  probe.Probe("b");
  time.now = 6.25;
  probe.Probe("a");
  // The second "a" measures from "b", 6.25 - 3 = 3.25, and replaces the 1 read earlier. The total
  // is still the full 6.25, so it is no longer the sum of the lines.
  EXPECT_EQ(probe.ToString(), "<TOTAL>: 6.25\na: 3.25\nb: 2\n");
  probe.Clear();
  EXPECT_EQ(probe.ToString(), "<TOTAL>: 0\n");
}

TEST(ProbesTests, MemoryProbeReadsMegabytesAfterACollection) {
  ManualMemory m;
  m.memory.SetTotalMemory(2 * 1048576);
  DBG::MemoryProbe probe;
  probe.Begin();
  // Begin collects, and so does every reading.
  EXPECT_GE(m.memory.CollectionCount(1), 2);
  // 5.5 MB, half a megabyte being 524288 bytes.
  m.memory.SetTotalMemory(5 * 1048576 + 524288);
  probe.Probe("load");
  m.memory.SetTotalMemory(1048576);
  probe.Probe("unload");
  // From 2 to 5.5 is 3.5 and from 5.5 to 1 is -4.5. The total compares the last reading with
  // Begin, 1 - 2 = -1, so shrinking memory gives negative amounts.
  EXPECT_EQ(probe.ToString(), "<TOTAL>: -1\nload: 3.5\nunload: -4.5\n");
}

TEST(StatisticsTests, CountersPerTable) {
  using F = Statistics::ClearFlag;
  struct Step {
    const char* what;
    std::function<void()> run;
    const char* name;
    F flag;
    int32_t expected;
  };
  // The steps run in order and build on each other: "st.ch" is set up at 40 and then changed by
  // -50 to reach -10. A new name counts from 0, whichever call creates it.
  const std::vector<Step> steps = {
      {"Dec of a new name", [] { Statistics::Dec("st.dec", F::NEVER); }, "st.dec", F::NEVER, -1},
      {"Inc of a new name", [] { Statistics::Inc("st.inc", F::PER_FRAME); }, "st.inc", F::PER_FRAME, 1},
      {"Inc again", [] { Statistics::Inc("st.inc", F::PER_FRAME); }, "st.inc", F::PER_FRAME, 2},
      {"Change of a new name", [] { Statistics::Change("st.ch", 40, F::PER_SECOND); }, "st.ch", F::PER_SECOND, 40},
      {"Change down", [] { Statistics::Change("st.ch", -50, F::PER_SECOND); }, "st.ch", F::PER_SECOND, -10},
      {"Set", [] { Statistics::Set("st.inc", 9, F::PER_FRAME); }, "st.inc", F::PER_FRAME, 9},
      {"same name, other table", [] { Statistics::Set("st.inc", 3, F::NEVER); }, "st.inc", F::NEVER, 3},
      {"wraps like the counter", [] { Statistics::Set("st.w", INT32_MAX, F::NEVER); Statistics::Inc("st.w", F::NEVER); },
       "st.w", F::NEVER, INT32_MIN},
  };
  for (const Step& s : steps) {
    s.run();
    EXPECT_EQ(Statistics::Value(s.name, s.flag), s.expected) << s.what;
  }
  // The same name in the NEVER table was set to 3 in between, and this counter kept its 9.
  EXPECT_EQ(Statistics::Value("st.inc", F::PER_FRAME), 9);
  // A name never counted has no value, which differs from a cleared one: that stays known and
  // reads 0.
  EXPECT_EQ(Statistics::Value("st.never", F::NEVER), std::nullopt);

  Statistics::Clear(F::PER_FRAME);
  EXPECT_EQ(Statistics::Value("st.inc", F::PER_FRAME), 0);
  EXPECT_EQ(Statistics::Value("st.inc", F::NEVER), 3);
  Statistics::Clear(F::NEVER);
  EXPECT_EQ(Statistics::Value("st.dec", F::NEVER), 0);

  // A dump of one table has no heading, so it can be an empty string, while the full dump keeps
  // its three headings.
  EXPECT_EQ(Statistics::DumpStatistics(F::NEVER), "");
  EXPECT_EQ(Statistics::DumpStatistics(), "Global:\n\nPer second:\n\nPer frame:\n");
  // COUNT and -1 name no table, and both are refused with an exception.
  EXPECT_THROW(Statistics::Inc("x", F::COUNT), Shared::IndexOutOfRangeException);
  EXPECT_THROW(Statistics::Clear(static_cast<F>(-1)), Shared::IndexOutOfRangeException);
}

namespace {

// Reduces each captured line to its severity and first text line. Without a line feed, find
// returns npos and substr keeps the whole text.
std::vector<std::string> Heads(const std::vector<Testing::LogCapture::Line>& lines) {
  std::vector<std::string> out;
  for (const auto& l : lines) out.push_back(l.Severity + " " + l.Text.substr(0, l.Text.find('\n')));
  return out;
}

}  // namespace

TEST(RefCounterTests, HistoryAndItsReports) {
  Testing::LogCapture log;
  // Held by pointer so that the test can choose the moment of destruction with reset.
  auto counter = std::make_unique<DBG::RefCounter>();
  EXPECT_EQ(counter->RefCount(), 1);
  // The argument is the new count, not the amount of change: the count goes from 1 to 2, then to 1
  // and 0.
  counter->IncRefCount(2);
  counter->DecRefCount(1);
  counter->DecRefCount(0);
  EXPECT_TRUE(log.Lines().empty());

  // A release below zero: the assert, the history entry, the dump of the
  // history, and the count is stored.
  counter->DecRefCount(-1);
  EXPECT_EQ(counter->RefCount(), -1);
  const auto lines = log.Lines();
  // The assert, followed by the five history entries up to and including the failing release.
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].Severity, "ERROR");
  EXPECT_EQ(lines[0].Text.rfind("Assertion failed: Ref count [" + counter->FirstAllocType() + "] undeflow\n", 0), 0u)
      << lines[0].Text;
  EXPECT_EQ(Heads({lines.begin() + 1, lines.end()}),
            (std::vector<std::string>{"WARN Construct []", "WARN AddRef [2]", "WARN Release [1]", "WARN Release [0]",
                                      "WARN Release [-1]"}));

  log.Clear();
  counter->IncRefCount(1);  // an AddRef after the last release
  ASSERT_GE(log.Lines().size(), 1u);
  EXPECT_EQ(log.Lines()[0].Text, "Assertion failed: AddRef() in " + counter->FirstAllocType() + " after last release");
  // One assert and then the whole history, which has grown to six entries with this AddRef.
  EXPECT_EQ(log.Lines().size(), 1u + 6u);

  counter->Revive();
  EXPECT_EQ(counter->RefCount(), 1);
  // The argument limits how much history is listed: 100 covers all of it, 1 leaves out the AddRef
  // entries and 0 gives an empty string.
  const std::string all = counter->DumpStrLogs(100);
  EXPECT_EQ(all.rfind("\nConstruct []\n", 0), 0u);
  EXPECT_NE(all.find("\nAddRef* [2]\n"), std::string::npos);
  EXPECT_EQ(counter->DumpStrLogs(1).find("AddRef"), std::string::npos);
  EXPECT_EQ(counter->DumpStrLogs(0), "");

  // Destroyed with a count left: an error line and the history.
  log.Clear();
  // Revive left the count at 1, so the destructor finds a reference that was not released.
  counter.reset();
  const auto last = log.Lines();
  ASSERT_GE(last.size(), 2u);
  EXPECT_EQ(last[0].Severity, "ERROR");
  EXPECT_EQ(last[0].Text.rfind("Ref count in DESTRUCTOR [", 0), 0u) << last[0].Text;
  EXPECT_NE(last[0].Text.find(": 'DBG::RefCounter']  = 1"), std::string::npos) << last[0].Text;

  // Released to zero: nothing to report.
  log.Clear();
  {
    DBG::RefCounter fine;
    fine.DecRefCount(0);
  }
  EXPECT_TRUE(log.Lines().empty());
}

namespace {

// Returns null if the key is absent. The result points into v, so when v is a temporary it must be
// used within the same expression, as the nCount checks below do.
const DBG::ObjectTracer::ObjectInfo* Find(const std::vector<std::pair<std::string, DBG::ObjectTracer::ObjectInfo>>& v,
                                           const std::string& key) {
  for (const auto& [k, info] : v)
    if (k == key) return &info;
  return nullptr;
}
}  // namespace

TEST(ObjectTracerTests, CountsObjectsByTypeAndName) {
  using namespace Platform::Engine;
  auto a = std::make_unique<Texture2D>(64, 32, TextureFormat::RGBA32, true, "tracer-icon");
  auto b = std::make_unique<Texture2D>(64, 32, TextureFormat::RGBA32, true, "tracer-icon");
  RenderTexture rt(8, 8, 16, "tracer-rt");
  Prop prop("tracer-prop");
  Platform::Editor::Inspector inspector("tracer-inspector");

  // Takes a new count of the living objects, and Objects then gives the result. It has to be
  // called again after objects come or go.
  DBG::ObjectTracer::GetObjectsList();
  const auto objects = DBG::ObjectTracer::Objects();
  const auto* icon = Find(objects, "Platform::Engine::Texture2D:tracer-icon");
  ASSERT_NE(icon, nullptr);
  // Both textures have the same type and name, so they share one entry.
  EXPECT_EQ(icon->nCount, 2);
  // The size is added to the displayed name but not to the key, which is why the lookup above
  // works without it.
  EXPECT_EQ(icon->name, "tracer-icon64x32");
  EXPECT_EQ(icon->ToString(), "Platform::Engine::Texture2D:tracer-icon64x32[2]");
  const auto* target = Find(objects, "Platform::Engine::RenderTexture:tracer-rt");
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->name, "tracer-rt");  // only exactly a 2D texture gets its size
  ASSERT_NE(Find(objects, "(anonymous namespace)::Prop:tracer-prop"), nullptr);
  // Editor objects such as the inspector above are left out of the list.
  for (const auto& [key, info] : objects) EXPECT_EQ(key.find("tracer-inspector"), std::string::npos) << key;

  // Keeps the current counts as a snapshot. After one icon is destroyed and the list is taken
  // again, the live entry says 1 and the stored one still 2.
  DBG::ObjectTracer::StoreResourceList();
  b.reset();
  DBG::ObjectTracer::GetObjectsList();
  EXPECT_EQ(Find(DBG::ObjectTracer::Objects(), "Platform::Engine::Texture2D:tracer-icon")->nCount, 1);
  EXPECT_EQ(Find(DBG::ObjectTracer::FreezedObjects(), "Platform::Engine::Texture2D:tracer-icon")->nCount, 2);
  // Objects only went away since the snapshot, so there is nothing new to list.
  EXPECT_EQ(DBG::ObjectTracer::DumpNewResources(), "");
  a.reset();
  DBG::ObjectTracer::GetObjectsList();
  EXPECT_EQ(Find(DBG::ObjectTracer::Objects(), "Platform::Engine::Texture2D:tracer-icon"), nullptr);
}

namespace {

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty vector, which
// then fails in the PNG checks.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

TEST(ImgPrinterTests, WritesTexturesAsPng) {
  using namespace Platform::Engine;
  Testing::TempFolder temp("probes-img");
  const std::filesystem::path& dir = temp.Root();
  Texture2D tex(2, 2);
  tex.Fill(Rgba32{1, 2, 3, 255});
  tex.SetPixel(1, 1, Rgba32{200, 100, 50, 25});
  ASSERT_TRUE(DBG::ImgPrinter::Print(&tex, (dir / "plain").string()));
  Testing::PngImage png = Testing::ReadPng(ReadFile(dir / "plain.png"));
  ASSERT_TRUE(png.Ok) << png.Error;
  EXPECT_EQ(png.Width, 2);
  // Texture rows count from the bottom and PNG rows from the top, so pixel (1, 1) of the 2x2
  // texture is found at (1, 0). The value packs red, green, blue and alpha from the highest byte
  // down: 200, 100, 50, 25 is C8 64 32 19.
  EXPECT_EQ(png.At(1, 0), 0xC8643219u);  // the top-right pixel
  EXPECT_EQ(png.At(0, 1), 0x010203FFu);

  // Written again: the file is replaced.
  Texture2D small(1, 1);
  ASSERT_TRUE(DBG::ImgPrinter::Print(&small, (dir / "plain").string()));
  EXPECT_EQ(Testing::ReadPng(ReadFile(dir / "plain.png")).Width, 1);

  // A render texture goes through a copy; the target in use stays.
  RenderTexture other(1, 1, 0);
  // An unrelated active target, so that the check after Print can tell whether it was put back.
  RenderTexture::SetActive(&other);
  RenderTexture rt(3, 1, 24);
  rt.SetPixel(2, 0, Rgba32{9, 8, 7, 6});
  const size_t objects = ObjectRegistry::Count();
  ASSERT_TRUE(DBG::ImgPrinter::Print(&rt, (dir / "target").string()));
  EXPECT_EQ(RenderTexture::Active(), &other);
  EXPECT_EQ(ObjectRegistry::Count(), objects);  // the copy is gone
  png = Testing::ReadPng(ReadFile(dir / "target.png"));
  ASSERT_TRUE(png.Ok) << png.Error;
  EXPECT_EQ(png.Width, 3);
  EXPECT_EQ(png.At(2, 0), 0x09080706u);
  // other is a local, so it must not stay the active target after the test.
  RenderTexture::SetActive(nullptr);
}

TEST(ImgPrinterTests, FailuresAreReportedNotThrown) {
  using namespace Platform::Engine;
  Testing::LogCapture log;
  Texture2D tex(1, 1);
  EXPECT_FALSE(DBG::ImgPrinter::Print(&tex, "/nonexistent-dir-for-probes/x"));
  EXPECT_FALSE(DBG::ImgPrinter::Print(static_cast<const Texture2D*>(nullptr), "x"));
  Texture2D empty(0, 0);
  // An image without pixels fails at encoding, and no file is left behind.
  EXPECT_FALSE(DBG::ImgPrinter::Print(&empty, "never-written"));
  EXPECT_FALSE(std::filesystem::exists("never-written.png"));
  // A texture of no known kind is only checked for presence.
  DBG::ImgPrinter::Print(static_cast<const Texture*>(&tex), "never-written");
  DBG::ImgPrinter::Print(static_cast<const Texture*>(nullptr), "never-written");
  EXPECT_FALSE(std::filesystem::exists("never-written.png"));
  const auto lines = log.Formatted();
  // Five calls but four lines: the base-type call with a texture present has nothing to report.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0].rfind("ERROR Can't write /nonexistent-dir-for-probes/x.png: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "ERROR Assertion failed: ImgPrinter.Print: no texture given");
  EXPECT_EQ(lines[2].rfind("ERROR Can't encode never-written.png as PNG: ", 0), 0u) << lines[2];
  EXPECT_EQ(lines[3], "ERROR Assertion failed: ImgPrinter.Print: no texture given");
}

namespace {
struct Loader {
  static std::string Where() { return DBG_CURRENT_METHOD_NAME(); }
};
}  // namespace

TEST(DebugToolsTests, SmallUtilitiesAndEmptyOperations) {
  // The name is class and method joined by a dot, without the enclosing namespace.
  EXPECT_EQ(Loader::Where(), "Loader.Where");
  // Only the part from the dot on is compared, since the class in front of it is one that the TEST
  // macro generates.
  EXPECT_EQ(DBG::Reflection::CurrentMethodName().substr(DBG::Reflection::CurrentMethodName().find('.')), ".TestBody");

  int handler = 0;
  // These counters accept any handler and record nothing, so the dumps stay empty after an Inc or
  // a Probe.
  DBG::EventCounter::Inc("evt", handler);
  DBG::EventCounter::Dec("evt", [] {});
  DBG::EventCounter::Nullify("evt");
  EXPECT_EQ(DBG::EventCounter::DumpStatistics(), "");
  DBG::InstanceCounter::Probe(&handler);
  DBG::InstanceCounter::FreezeStatistics();
  EXPECT_EQ(DBG::InstanceCounter::DumpStatistics(), "");
  EXPECT_EQ(DBG::InstanceCounter::DumpFreezedStatistics(), "");
  EXPECT_EQ(DBG::StaticResourceTracer::Trace(typeid(int), true), "");
  EXPECT_EQ(DBG::MemoryInfo::UsedManaged(true), 0.0f);
  EXPECT_EQ(DBG::MemoryInfo::UsedExt(), 0.0f);
  EXPECT_EQ(DBG::MemoryInfo::FreeExt(), 0.0f);
  DBG::MemoryInfo::ProcessExternalMemoryInfo("used=1");
  // The text passed in above is accepted but changes no reading.
  EXPECT_EQ(DBG::MemoryInfo::UsedExt(), 0.0f);
  DBG::PlayModeNotifier::Init();
  EXPECT_FALSE(DBG::PlayModeNotifier::IsPlaying());
}
