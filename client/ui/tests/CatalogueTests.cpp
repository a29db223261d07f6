/*
 * Checks that the window catalogue loads whole from the sample XML, that a bad entry costs one
 * refusal and one log line while its neighbours still load, and that the built-in catalogue agrees
 * with the sample. Entries name their template by string, so the framework's templates are
 * registered before an XML load. Settings are filled first, then Initialize runs, and only then
 * does Find look entries up by id.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "client/ui/framework/ArvBaseWindow.h"
#include "client/ui/framework/FrameworkWindows.h"
#include "client/ui/framework/WindowCatalogue.h"
#include "client/ui/framework/WindowLayouts.h"
#include "client/ui/framework/WindowList.h"
#include "client/ui/screens/ClientScreens.h"
#include "fuzz/bodies/UiCatalogueFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"

using namespace Client::UI;

namespace {
// The loader wants this nesting: a document without the inner "Windows" folder is refused as a
// whole, as the last bad case below shows.
std::string Catalogue(const std::string& windows) {
  return "<folder name=\"ArvWindows\"><folder name=\"Windows\">" + windows + "</folder></folder>";
}
// `back` defaults to a valid action, so a case spells it out only when the back action is what it
// breaks.
std::string Window(const std::string& name, int id, const std::string& t, const std::string& back = "Close") {
  return "<folder name=\"" + name + "\"><int name=\"id\" value=\"" + std::to_string(id) +
         "\"/><str name=\"template\" value=\"" + t + "\"/><str name=\"back\" value=\"" + back + "\"/></folder>";
}
// Every entry of the file's "Windows" folder carries its id (the other
// folders are loaded by their own screens): counting those in the text says
// how many entries a whole load must give.
size_t EntriesInTheSampleFile() {
  std::ifstream in(std::string(CLIENT_SOURCE_DIR) + "/content/ui/ArvWindows.xml");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t begin = text.find("<folder name=\"Windows\">");
  // The folder's end is recognised by its two-space indentation, since entries nested deeper close
  // with more spaces. Reindenting the XML changes what is counted.
  const size_t end = text.find("\n  </folder>", begin);
  if (begin == std::string::npos || end == std::string::npos) return 0;
  size_t count = 0;
  // `at < end` also stops the loop when nothing more is found, because npos is the largest size_t.
  for (size_t at = text.find("<int name=\"id\"", begin); at < end; at = text.find("<int name=\"id\"", at + 1)) ++count;
  return count;
}
}  // namespace

TEST(WindowCatalogue, TheSampleCatalogueLoadsWhole) {
  WindowTemplates::RegisterFramework();
  ArvWindowSettings templatesOnly;
  // `templatesOnly` is not read again: the call is made for what it does besides filling that
  // object.
  ClientScreens::AddTo(templatesOnly);
  ArvWindowSettings settings;
  Testing::LogCapture log;
  const std::string path = std::string(CLIENT_SOURCE_DIR) + "/content/ui/ArvWindows.xml";
  EXPECT_EQ(WindowCatalogue::LoadFile(path, settings), 0) << (log.Texts().empty() ? "" : log.Texts().front());
  // The expected size comes from the text of the file, not from a fixed number, so adding a window
  // to the XML needs no change here.
  ASSERT_EQ(settings.data.size(), EntriesInTheSampleFile());
  EXPECT_TRUE(settings.Initialize());
  const ArvWindowSettings::Entry* loading = settings.Find(WindowList::LoadingWindow);
  ASSERT_NE(loading, nullptr);
  EXPECT_TRUE(loading->isFullscreen);
  EXPECT_TRUE(settings.Find(WindowList::InputRename)->useSafeArea);
  EXPECT_EQ(settings.Find(WindowList::AlertWindow)->backAction, ArvWindowSettings::BackAction::Close);
  EXPECT_NE(settings.Find(WindowList::DialogWindow)->windowTemplate(), nullptr);
}

// One error line naming file and entry for each bad entry; the rest load.
TEST(WindowCatalogue, BadEntriesAreLeftOutWithOneLineEach) {
  WindowTemplates::RegisterFramework();
  struct Case {
    std::string xml;
    size_t loaded;
    std::string line;
  };
  // Ids 15 and 17 exist and 8 does not. In the first case A takes 15, B repeats it and is dropped,
  // and C still loads: two entries, one line.
  const Case cases[] = {
      {Catalogue(Window("A", 15, "AlertWindow") + Window("B", 15, "AlertWindow") + Window("C", 17, "DialogWindow")), 2,
       "ui.xml: B: duplicate window id 15"},
      {Catalogue(Window("A", 15, "Missing") + Window("C", 17, "DialogWindow")), 1, "ui.xml: A: unknown template 'Missing'"},
      {Catalogue(Window("A", 8, "AlertWindow")), 0, "ui.xml: A: no window id 8"},
      {Catalogue(Window("A", 15, "AlertWindow", "Later")), 0, "ui.xml: A: unknown back action 'Later'"},
      {"<folder name=\"x\"><folder", 0, ""},
      {"<folder name=\"x\"/>", 0, "ui.xml: no Windows folder"},
  };
  for (const Case& c : cases) {
    Testing::LogCapture log;
    ArvWindowSettings settings;
    const int32_t refused = WindowCatalogue::Load(c.xml.data(), c.xml.size(), "ui.xml", settings);
    EXPECT_EQ(settings.data.size(), c.loaded) << c.xml;
    // A document that cannot be parsed or has no Windows folder also counts as one refusal, so 1
    // holds for every row.
    EXPECT_EQ(refused, 1) << c.xml;
    const auto lines = log.Texts();
    ASSERT_EQ(lines.size(), 1u) << c.xml;
    // An empty `line` marks the case whose wording is the XML parser's own; only the file name
    // prefix is checked for it.
    if (!c.line.empty()) {
      EXPECT_EQ(lines[0], c.line);
    }
    EXPECT_EQ(lines[0].rfind("ui.xml: ", 0), 0u);
  }
}

TEST(WindowCatalogue, FuzzCorpusReplays) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "ui_catalogue");
  // Without this an absent or empty corpus folder would pass with nothing replayed. The
  // regressions folder may be empty.
  EXPECT_FALSE(corpus.empty());
  for (const auto& input : corpus) EXPECT_TRUE(Client::UI::Fuzz::LoadCatalogue(input.data(), input.size()));
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "ui_catalogue")) {
    EXPECT_TRUE(Client::UI::Fuzz::LoadCatalogue(input.data(), input.size()));
  }
}

// The framework's windows are the built-in catalogue's: what it says of a
// window holds wherever the framework's windows are added, and an entry
// already there keeps its place.
TEST(WindowCatalogue, TheFrameworksWindowsAreTheBuiltInCatalogue) {
  ArvWindowSettings settings;
  ArvWindowSettings::Entry own;
  own.id = WindowList::AlertWindow;
  own.name = "MyAlert";
  // The caller's entry goes in before the built-in ones. AddTo must neither log it as a duplicate
  // nor add a second one, so the total still equals the sample's.
  settings.data.push_back(std::move(own));
  Testing::LogCapture log;
  ClientScreens::AddTo(settings);
  EXPECT_TRUE(log.Texts().empty());
  ASSERT_EQ(settings.data.size(), EntriesInTheSampleFile());
  EXPECT_TRUE(settings.Initialize());
  EXPECT_EQ(settings.Find(WindowList::AlertWindow)->name, "MyAlert");
  EXPECT_TRUE(settings.Find(WindowList::LoadingWindow)->isFullscreen);
  EXPECT_TRUE(settings.Find(WindowList::InputRename)->useSafeArea);
  EXPECT_EQ(settings.Find(WindowList::Tooltip)->backAction, ArvWindowSettings::BackAction::Close);
  for (int32_t id : {WindowList::WaitingSpinnerWindow, WindowList::Countdown,
                     WindowList::InfoPanelWindow, WindowList::PointerWindow, WindowList::MaintenanceWindow}) {
    const ArvWindowSettings::Entry* e = settings.Find(id);
    ASSERT_NE(e, nullptr) << id;
    EXPECT_EQ(e->backAction, ArvWindowSettings::BackAction::Skip) << id;
    EXPECT_NE(e->windowTemplate(), nullptr) << id;
  }
}

// Every built-in layout that names a window id names one of the client's
// catalogue.
TEST(WindowCatalogue, EveryLayoutsWindowIdIsInTheClientsCatalogue) {
  // Layouts are kept statically, so whatever was loaded before is dropped and only the built-in
  // ones are checked.
  Client::UI::WindowLayouts::Clear();
  Client::UI::WindowLayouts::LoadBuiltin();
  Client::UI::ArvWindowSettings catalogue;
  Client::UI::ClientScreens::AddTo(catalogue);
  Client::UI::WindowLayouts::References builtin;
  ASSERT_TRUE(catalogue.Initialize());
  // The lookup goes by id alone and ignores the name. It holds `catalogue` by reference, which
  // must therefore outlive the check below.
  builtin.hasWindow = [&catalogue](int32_t id, std::string_view) { return catalogue.Find(id) != nullptr; };
  Testing::LogCapture log;
  EXPECT_EQ(Client::UI::WindowLayouts::CheckReferences(builtin), 0) << (log.Texts().empty() ? "" : log.Texts().front());
}
