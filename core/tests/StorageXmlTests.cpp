/*
 * Checks that trees of storage items survive a trip through XML or raw bytes, and what is left
 * behind when a read fails. Most XML cases run through two readers, one that parses the whole
 * document first and one that fills the folders as it streams; Run reduces a load to a result
 * word, the tree saved again and the log lines, so that both can be held to the same expectation.
 * The file and directory tests build their inputs in a temporary folder and call the loaders
 * directly. Log lines are mostly compared word for word, so a change of wording in the loaders has
 * to be made here too. The read depth limit is shared by all folders, and the test that changes it
 * puts it back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/Exceptions.h"
#include "core/storage/CStorageSerializer.h"
#include "core/storage/StorageBinary.h"
#include "core/storage/StorageFolder.h"
#include "core/storage/StorageValues.h"
#include "core/storage/Xml.h"
#include "testing/LogCapture.h"
#include "testing/WtfCounter.h"
#include "testing/TempFolder.h"

namespace {

using namespace Shared::Storage;
using Testing::LogCapture;
namespace fs = std::filesystem;

using TempDir = Testing::TempFolder;

// Pastes name and body in unescaped, so the body may be nested markup, plain text or something
// malformed. A name holding a quote, "<" or "&" would break the element.
std::string Folder(const std::string& name, const std::string& body) {
  return "<folder name=\"" + name + "\">" + body + "</folder>";
}

// One reader's result on a text: "true", "false" or the error kind, the tree
// as saved, and the log lines.
struct Load {
  std::string result;
  std::string saved;
  std::vector<std::string> log;
  // Kept beside the saved text because the saved form writes an absent name and an empty one
  // alike; only the items themselves can tell them apart.
  std::shared_ptr<StorageFolder> root;
};

// The folder is made before the load starts, so whatever was read before an exception is still in
// the result. Three kinds of exception become words; one of another kind leaves this function and
// fails the test that called it.
Load Run(const std::function<bool(StorageFolder&)>& load) {
  Load out;
  out.root = std::make_shared<StorageFolder>();
  LogCapture log;
  try {
    out.result = load(*out.root) ? "true" : "false";
  } catch (const XmlException&) {
    out.result = "xml";
  } catch (const Shared::FormatException&) {
    out.result = "format";
  } catch (const Shared::OverflowException&) {
    out.result = "overflow";
  }
  // Taken before the save below, so the list holds only what the load itself logged.
  out.log = log.Formatted();
  out.saved = CStorageSerializer::saveStorageToString(*out.root);
  return out;
}

// The text is parsed in full before the root folder is touched, so malformed XML raises with the
// folder still empty. The parse sits inside the callback so that Run can turn its exception into
// "xml".
Load Parsed(const std::string& text) {
  return Run([&](StorageFolder& root) {
    XmlDocument doc;
    Xml::Parse(doc, text.data(), text.size());
    return CStorageSerializer::loadFromXmlDocument(&doc, root);
  });
}

// The reader takes its own copy of the characters and hands out nodes while the folder is being
// filled. It is built inside the callback as well, so an error raised there would also be caught
// by Run.
Load Streamed(const std::string& text) {
  return Run([&](StorageFolder& root) {
    XmlReader reader(std::vector<char>(text.begin(), text.end()));
    return CStorageSerializer::loadFromXmlDocument(&reader, root);
  });
}

// An item without a name is listed as "<absent>", which keeps it apart from one whose name is the
// empty text.
std::vector<std::string> NamesOf(const StorageFolder& folder) {
  std::vector<std::string> names;
  for (const StorageItemPtr& item : folder.Items()) names.push_back(item->Name().value_or("<absent>"));
  return names;
}

TEST(StorageXmlTest, WritesOneElementPerItem) {
  StorageFolder empty;
  EXPECT_EQ(CStorageSerializer::saveStorageToString(empty), "<folder name=\"\" />\n");

  StorageFolder root("Map");
  root.SetValue("v1");
  root.AddItem(std::make_shared<StorageFloat>("f", 0.1f));
  root.AddItem(std::make_shared<StorageDouble>("d", 1e16));
  root.AddItem(std::make_shared<StorageDouble>("small", 1e-5));
  root.AddItem(std::make_shared<StorageBool>("b", true));
  // Bytes are written as pairs of upper-case hex digits: 0x0A and 0xFF give "0AFF".
  root.AddItem(std::make_shared<StorageBinary>("raw", std::vector<uint8_t>{0x0A, 0xFF}));
  root.AddItem(std::make_shared<StorageString>(""));
  // The line feed has to come out as "&#10;". An XML parser turns a raw line break in an attribute
  // into a space, and the text would then not survive the trip checked below.
  root.AddItem(std::make_shared<StorageString>("q", "a<b & \"c\"\n"));
  auto sub = std::make_shared<StorageFolder>("sub");
  auto unnamed = std::make_shared<StorageInt>();  // no name at all
  unnamed->SetValue(-3);
  sub->AddItem(unnamed);
  // This is 2^64 - 1, the greatest value of the type. Reading it back through a signed integer or
  // a double would not give the same digits.
  sub->AddItem(std::make_shared<StorageUInt64>("big", 18446744073709551615ull));
  root.AddItem(sub);
  EXPECT_EQ(CStorageSerializer::saveStorageToString(root),
            "<folder name=\"Map\" value=\"v1\">\n"
            "  <float name=\"f\" value=\"0.1\" />\n"
            "  <double name=\"d\" value=\"1E+16\" />\n"
            "  <double name=\"small\" value=\"1E-05\" />\n"
            "  <bool name=\"b\" value=\"True\" />\n"
            "  <file name=\"raw\" value=\"0AFF\" />\n"
            "  <str name=\"\" value=\"\" />\n"
            "  <str name=\"q\" value=\"a&lt;b &amp; &quot;c&quot;&#10;\" />\n"
            "  <folder name=\"sub\">\n"
            "    <int name=\"\" value=\"-3\" />\n"
            "    <uint64 name=\"big\" value=\"18446744073709551615\" />\n"
            "  </folder>\n"
            "</folder>\n");

  // And back, through both readers: the same tree, names and texts included.
  const std::string saved = CStorageSerializer::saveStorageToString(root);
  // The braces hold both results for the whole loop, so the reference stays valid on each pass.
  for (const Load& load : {Parsed(saved), Streamed(saved)}) {
    EXPECT_EQ(load.result, "true");
    EXPECT_EQ(load.saved, saved);
    // The int in "sub" was built without a name but comes back with the empty name, as the last
    // check of this loop shows. Equals still holds, so it does not tell the two apart.
    EXPECT_TRUE(load.root->Equals(root));
    EXPECT_EQ(load.root->GetItemAsString("q"), "a<b & \"c\"\n");
    EXPECT_EQ(load.root->Value(), "v1");
    EXPECT_EQ(load.root->GetFolder("sub")->GetItem(0)->Name(), "");
  }
  // An absent text is written, and so read back, as the empty text.
  StorageFolder absent;
  // Here it is the value that is absent as well as the name. Both are written as empty attributes,
  // so the reader cannot bring the difference back.
  absent.AddItem(std::make_shared<StorageString>());
  const Load absentBack = Streamed(CStorageSerializer::saveStorageToString(absent));
  EXPECT_EQ(absentBack.saved, "<folder name=\"\">\n  <str name=\"\" value=\"\" />\n</folder>\n");
  EXPECT_EQ(dynamic_cast<StorageString&>(*absentBack.root->GetItem(0)).Value(), "");
  const Load back = Parsed(CStorageSerializer::saveStorageToString(empty));
  EXPECT_EQ(back.root->Name(), "");
  EXPECT_EQ(back.root->Count(), 0);
}

TEST(StorageXmlTest, BothReadersAgreeOnEveryShapeOfDocument) {
  struct Case {
    const char* what;
    std::string xml;
    const char* result;
    // These are expected after a failed load too, and then show how far it got. An element that
    // fails is not in the list, but the ones before it are.
    std::vector<std::string> items;  // names of the root's items
    std::vector<std::string> log;    // besides the reader's own failure line
  };
  // A value that does not parse raises: "1" is no bool, and 2147483648 is one more than a 32-bit
  // int can hold. A prefixed tag makes the load return false, while an unknown plain tag is logged
  // and skipped with its content. Odd hex is logged too, yet its item is added and reading goes
  // on. When a nested folder fails, the root lists only "a" and not "sub", so a child joins its
  // parent only once it has been read to its end.
  const Case cases[] = {
      {"duplicates keep document order",
       Folder("r", "<int name=\"k\" value=\"1\"/><int name=\"k\" value=\"2\"/>"), "true", {"k", "k"}, {}},
      {"declaration, comments, PIs and white space",
       "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- c -->\n<folder name=\"r\">\n  <!-- inner -->\n"
       "  <?pi x?>\n  <int name=\"a\" value=\"1\" />\n</folder>\n",
       "true", {"a"}, {}},
      {"unknown empty element is skipped", Folder("r", "<int name=\"a\" value=\"1\"/><vector/><int name=\"b\" value=\"2\"/>"),
       "true", {"a", "b"}, {"ERROR Unknown storage tag: vector"}},
      {"unknown element's content is skipped with it",
       Folder("r", "<vector name=\"v\"><int name=\"x\" value=\"1\"/>t</vector><int name=\"b\" value=\"2\"/>"), "true",
       {"b"}, {"ERROR Unknown storage tag: vector"}},
      {"a value element's content is passed over",
       Folder("r", "<int name=\"a\" value=\"1\"><int name=\"x\" value=\"9\"/>text</int><int name=\"b\" value=\"2\"/>"),
       "true", {"a", "b"}, {}},
      {"a value element with an end tag", Folder("r", "<int name=\"a\" value=\"1\"></int><int name=\"b\" value=\"2\"/>"),
       "true", {"a", "b"}, {}},
      {"text inside a folder is passed over",
       Folder("r", "lead<int name=\"a\" value=\"1\"/>mid<![CDATA[x]]><int name=\"b\" value=\"2\"/>tail"), "true",
       {"a", "b"}, {}},
      {"missing name stays absent", Folder("r", "<int value=\"1\"/>"), "true", {"<absent>"}, {}},
      {"other attributes are ignored", Folder("r", "<int extra=\"x\" name=\"a\" value=\"1\" more=\"y\"/>"), "true",
       {"a"}, {}},
      {"a str without value is empty", Folder("r", "<str name=\"s\"/>"), "true", {"s"}, {}},
      {"an int without value", Folder("r", "<int name=\"a\" value=\"1\"/><int name=\"b\"/>"), "format", {"a"}, {}},
      {"a bad float", Folder("r", "<float name=\"f\" value=\"1.2.3\"/>"), "format", {}, {}},
      {"an int out of range", Folder("r", "<int name=\"i\" value=\"2147483648\"/>"), "overflow", {}, {}},
      {"odd hex", Folder("r", "<file name=\"b\" value=\"ABC\"/><int name=\"c\" value=\"1\"/>"), "true", {"b", "c"},
       {"ERROR Wrong raw data size: 3"}},
      {"root of another kind", "<str name=\"s\" value=\"x\"/>", "false", {},
       {"ERROR Wrong data tag while loading storage item: str"}},
      {"a prefixed element", Folder("r", "<int name=\"a\" value=\"1\"/><x:int name=\"b\" value=\"2\"/>"), "false", {"a"},
       {"ERROR Wrong data tag while loading storage item: x:int"}},
      {"a nested failure keeps what was read",
       Folder("r", "<int name=\"a\" value=\"1\"/>" + Folder("sub", "<bool name=\"x\" value=\"1\"/>")), "format",
       {"a"}, {}},
      {"a nested wrong tag fails every folder above",
       Folder("r", "<int name=\"a\" value=\"1\"/>" + Folder("sub", "<x:folder name=\"y\"/>")), "false", {"a"},
       {"ERROR Wrong data tag while loading storage item: x:folder"}},
      {"multiple top-level elements: the first is the tree", Folder("r", "<int name=\"a\" value=\"1\"/>") + "<int/>",
       "true", {"a"}, {}},
      {"malformed", "<folder name=\"r\"><int name=\"a\" value=\"1\"></folder>", "xml", {}, {}},
      {"unclosed", "<folder name=\"r\">", "xml", {}, {}},
      {"empty text", "", "xml", {}, {}},
      {"no element", "<!-- nothing -->", "xml", {}, {}},
  };
  for (const Case& c : cases) {
    const Load parsed = Parsed(c.xml);
    const Load streamed = Streamed(c.xml);
    // The two loaders close a failed load with lines that differ in one word, and each is matched
    // exactly as it stands. The pairs hold references, so neither result is copied.
    for (const auto& [load, failureLine] : {std::pair<const Load&, const char*>{parsed, "ERROR Error while loadind quest storage"},
                                          std::pair<const Load&, const char*>{streamed, "ERROR Error while loading quest storage"}}) {
      EXPECT_EQ(load.result, c.result) << c.what;
      EXPECT_EQ(NamesOf(*load.root), c.items) << c.what;
      std::vector<std::string> log = c.log;
      // The closing line belongs to a load that returns false. One that raises leaves before it is
      // logged, so for "format", "overflow" and "xml" the log must match the case's own list
      // alone.
      if (std::string(c.result) == "false") log.push_back(failureLine);
      EXPECT_EQ(load.log, log) << c.what;
    }
    // This covers values, nesting and the root's name, which the list of names leaves out. For
    // malformed text it also means that the streaming reader must raise before the root has taken
    // the name "r".
    EXPECT_EQ(parsed.saved, streamed.saved) << c.what;
  }
}

TEST(StorageXmlTest, NestingDepthIsBounded) {
  // The root counts as one of the levels: depth 1 is a lone folder with the leaf in it. With a
  // limit of 128, 128 nested folders load and the 129th is refused.
  const auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<folder name=\"f\">";
    xml += "<int name=\"leaf\" value=\"1\"/>";
    for (int i = 0; i < depth; ++i) xml += "</folder>";
    return xml;
  };
  const int limit = StorageFolder::MaxReadDepth();
  EXPECT_EQ(limit, StorageFolder::DEFAULT_MAX_READ_DEPTH);
  for (const Load& load : {Parsed(nested(limit)), Streamed(nested(limit))}) EXPECT_EQ(load.result, "true");
  // The number is spelled out in the text, so a new default limit means new texts here as well.
  const std::vector<std::string> tooDeepParsed = {"ERROR Storage folders nest deeper than 128",
                                                  "ERROR Error while loadind quest storage"};
  const std::vector<std::string> tooDeepStreamed = {"ERROR Storage folders nest deeper than 128",
                                                    "ERROR Error while loading quest storage"};
  const Load parsed = Parsed(nested(limit + 1));
  const Load streamed = Streamed(nested(limit + 1));
  EXPECT_EQ(parsed.result, "false");
  EXPECT_EQ(parsed.log, tooDeepParsed);
  EXPECT_EQ(streamed.result, "false");
  EXPECT_EQ(streamed.log, tooDeepStreamed);
  // Far deeper than the stack would take: refused, not a crash.
  EXPECT_EQ(Streamed(nested(100000)).result, "false");

  // The limit is set on the class, not on one folder, so it applies to every later read in the
  // process. It has to be put back at the end, or the tests that run afterwards would see 138
  // instead of 128.
  StorageFolder::SetMaxReadDepth(limit + 10);
  EXPECT_EQ(Parsed(nested(limit + 1)).result, "true");
  StorageFolder::SetMaxReadDepth(limit);
}

TEST(StorageXmlTest, ReaderWalksNodeByNode) {
  const std::string xml = "<a x=\"1\"><b/>t<c><d/></c></a>";
  XmlReader reader(std::vector<char>(xml.begin(), xml.end()));
  // Before the first Read the reader stands on no node at all.
  EXPECT_EQ(reader.NodeType(), XmlNodeType::None);
  std::vector<std::string> seen;
  // Seven nodes are expected. The guard ends the loop at 20, so a reader that never reports the
  // end fails the comparison below instead of hanging.
  for (int guard = 0; guard < 20 && reader.Read(); ++guard) {
    // Each node is noted as name@depth, with "/" in front of an end tag and "!" after an empty
    // element. So "<b/>" gives the single entry "b@1!" and no end entry, while "<c>" gives "c@1"
    // and later "/c@1" at the same depth.
    std::string node = std::string(reader.Name()) + "@" + std::to_string(reader.Depth());
    if (reader.NodeType() == XmlNodeType::EndElement) node = "/" + node;
    if (reader.IsEmptyElement()) node += "!";
    seen.push_back(node);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"a@0", "b@1!", "#text@1", "c@1", "d@2!", "/c@1", "/a@0"}));
  EXPECT_TRUE(reader.Eof());
  EXPECT_FALSE(reader.Read());

  XmlReader skipping(std::vector<char>(xml.begin(), xml.end()));
  ASSERT_TRUE(skipping.Read());
  EXPECT_STREQ(skipping.GetAttribute("x"), "1");
  // A missing attribute is a null pointer, which a caller can tell from one that is present but
  // empty.
  EXPECT_EQ(skipping.GetAttribute("y"), nullptr);
  // Called on the start tag of "a", this passes over everything inside it, the nested end tag of
  // "c" included, and stops on the end tag of "a". That is the last node, so the Read below finds
  // nothing more.
  skipping.SkipToEndElement();
  EXPECT_EQ(skipping.NodeType(), XmlNodeType::EndElement);
  // Attributes belong to the start tag; on the end tag of the same element "x" can no longer be
  // found.
  EXPECT_EQ(skipping.GetAttribute("x"), nullptr);
  EXPECT_FALSE(skipping.Read());

  XmlReader broken(std::vector<char>{'<', 'a', '>'});
  try {
    // The element is never closed, and already the first Read raises instead of handing out the
    // start tag.
    broken.Read();
    FAIL() << "no error for malformed XML";
  } catch (const XmlException& e) {
    EXPECT_EQ(e.LineNumber(), 1);
    EXPECT_NE(std::string(e.what()).find("Line 1, position"), std::string::npos);
  }
  // After an error the reader counts as finished, so a loop that tests Eof comes to an end.
  EXPECT_TRUE(broken.Eof());
}

TEST(StorageXmlTest, EncodingFromTheByteOrderMarkOrTheDeclaration) {
  // The byte E9 on its own is not valid UTF-8, so it can only be read by following the
  // declaration. In the tree it must appear as the two UTF-8 bytes C3 A9.
  const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><folder name=\"r\"><str name=\"s\" value=\"\xE9\"/></folder>";
  EXPECT_EQ(Parsed(latin1).root->GetItemAsString("s"), "\xC3\xA9");
  EXPECT_EQ(Streamed(latin1).root->GetItemAsString("s"), "\xC3\xA9");
  // FF FE marks UTF-16 with the low byte first. There is no declaration in this text, so the mark
  // alone tells the encoding.
  std::string utf16 = "\xFF\xFE";
  for (const char c : std::string("<folder name=\"r\"><int name=\"i\" value=\"5\"/></folder>")) {
    // The characters are all ASCII, so each becomes its own byte followed by a zero: "<" turns
    // into 3C 00.
    utf16.push_back(c);
    utf16.push_back('\0');
  }
  EXPECT_EQ(Streamed(utf16).root->GetItemAsInt("i"), 5);
}

TEST(StorageXmlTest, DocumentsAndFiles) {
  TempDir dir;
  LogCapture log;
  WtfCounter wtf;
  StorageFolder folder("keep");

  // No document, no reader.
  EXPECT_FALSE(CStorageSerializer::loadFromXmlDocument(static_cast<const XmlDocument*>(nullptr), folder));
  // The cast picks the overload; a bare nullptr would fit both pointer types and not compile.
  EXPECT_FALSE(CStorageSerializer::loadFromXmlDocument(static_cast<XmlReader*>(nullptr), folder));
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR XML document is null", "ERROR XML document is null"}));

  // A missing file, by either loader: the two lines and the folder unchanged.
  const std::string missing = dir.Root().string() + "/none.xml";
  // The two loaders have the same signature. The first flag asks for a new folder, appended to the
  // given one, to read into; the second names the folder that was read after the file.
  for (const auto load : {&CStorageSerializer::loadFromFile, &CStorageSerializer::loadFromXDocument}) {
    log.Clear();
    EXPECT_FALSE(load(missing, folder, true, true));
    // An ASSERT, because the two lines are indexed just below and a shorter list would be read
    // past its end.
    ASSERT_GE(log.Formatted().size(), 2u);
    EXPECT_EQ(log.Formatted()[0], "ERROR Failed to load file \"" + missing + "\", see exception details below");
    EXPECT_NE(log.Texts()[1].find("Loading failed"), std::string::npos) << log.Texts()[1];
    EXPECT_EQ(folder.Count(), 0);
    EXPECT_EQ(folder.Name(), "keep");
  }
  EXPECT_EQ(wtf.Count(), 2u);

  // A file named after itself, into the given folder or a new one.
  const std::string map = dir.WriteText("data/Map1.level.xml", Folder("inner", "<int name=\"a\" value=\"4\"/>"));
  StorageFolder root;
  EXPECT_TRUE(CStorageSerializer::loadFromFile(map, root, false, true));
  EXPECT_EQ(root.Name(), "Map1");
  EXPECT_EQ(root.GetItemAsInt("a"), 4);
  StorageFolder named;
  // With both flags off, the given folder itself takes the name and the items of the root element.
  EXPECT_TRUE(CStorageSerializer::loadFromXDocument(map, named, false, false));
  EXPECT_EQ(named.Name(), "inner");
  StorageFolder parent("p");
  EXPECT_TRUE(CStorageSerializer::loadFromXDocument(map, parent, true, true));
  ASSERT_EQ(parent.Count(), 1);
  EXPECT_EQ(parent.GetItem(0)->Name(), "Map1");

  // Malformed XML: the whole-file loader reports it, the streaming one raises.
  const std::string bad = dir.WriteText("bad.xml", "<folder name=\"r\"><int/>");
  log.Clear();
  StorageFolder target;
  EXPECT_FALSE(CStorageSerializer::loadFromXDocument(bad, target, true, false));
  // This has to be checked before the streaming load below, which may append a folder to the
  // target before it fails.
  EXPECT_EQ(target.Count(), 0);  // the root folder comes only after the parse
  EXPECT_EQ(log.Formatted().at(0), "ERROR Failed to load file \"" + bad + "\", see exception details below");
  EXPECT_THROW(CStorageSerializer::loadFromFile(bad, target, true, false), XmlException);
  // Values that do not parse raise out of both.
  const std::string badValue = dir.WriteText("badvalue.xml", Folder("r", "<int name=\"i\" value=\"x\"/>"));
  EXPECT_THROW(CStorageSerializer::loadFromXDocument(badValue, target, false, false), Shared::FormatException);
  EXPECT_THROW(CStorageSerializer::loadFromFile(badValue, target, false, false), Shared::FormatException);
  // A failed read leaves the new root folder appended, partly filled.
  const std::string wrongTag = dir.WriteText("wrong.xml", Folder("r", "<int name=\"a\" value=\"1\"/><x:int/>"));
  StorageFolder partial;
  EXPECT_FALSE(CStorageSerializer::loadFromFile(wrongTag, partial, true, true));
  ASSERT_EQ(partial.Count(), 1);
  // Item "a" stands before the prefixed element and stays; nothing after the failure is read.
  EXPECT_EQ(dynamic_cast<StorageFolder&>(*partial.GetItem(0)).Count(), 1);
  EXPECT_EQ(partial.GetItem(0)->Name(), "r");  // not renamed after a failure

  // A directory is no file.
  log.Clear();
  EXPECT_FALSE(CStorageSerializer::loadFromFile(dir.Root().string(), target, false, false));
  EXPECT_EQ(log.Formatted().at(0), "ERROR Failed to load file \"" + dir.Root().string() + "\", see exception details below");

  // A parsed document, with or without a new root.
  XmlDocument doc;
  const std::string text = Folder("d", "<str name=\"s\" value=\"v\"/>");
  Xml::Parse(doc, text.data(), text.size());
  StorageFolder holder("h");
  EXPECT_TRUE(CStorageSerializer::loadFromXDoc(&doc, holder, true));
  // The second load reads into the holder itself, beside the "d" folder that the first one
  // appended. It adds "s" and also renames the holder from "h" to "d".
  EXPECT_TRUE(CStorageSerializer::loadFromXDoc(&doc, holder, false));
  EXPECT_EQ(NamesOf(holder), (std::vector<std::string>{"d", "s"}));
  EXPECT_EQ(holder.Name(), "d");

  // Saved to a file with a declaration, and read back.
  StorageFolder tree("T");
  tree.AddItem(std::make_shared<StorageDouble>("pi", 3.141592653589793));
  tree.AddItem(std::make_shared<StorageString>("u", "\xE2\x82\xAC"));
  const std::string out = dir.Root().string() + "/out/tree.xml";
  fs::create_directories(dir.Root().string() + "/out");
  // The file must exist beforehand to show that saving replaces it; text left over from the old
  // content would make the later read fail.
  dir.WriteText("out/tree.xml", "old content that is replaced");
  EXPECT_TRUE(CStorageSerializer::saveStorageToFile(out, tree));
  // Opened as binary so that the line ends reach the comparison just as they were written.
  std::ifstream in(out, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A search backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(written.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<folder name=\"T\">\n", 0), 0u) << written;
  StorageFolder reread;
  EXPECT_TRUE(CStorageSerializer::loadFromFile(out, reread, false, false));
  EXPECT_TRUE(reread.Equals(tree));
  // Compared exactly, so the saved text must carry enough digits to give back the very same
  // double.
  EXPECT_EQ(reread.GetItemAsDouble("pi"), 3.141592653589793);
  EXPECT_EQ(reread.GetItemAsString("u"), "\xE2\x82\xAC");
  // Cleared so that the count below covers the failed save alone. The folders missing from the
  // path are not created by the save.
  log.Clear();
  EXPECT_FALSE(CStorageSerializer::saveStorageToFile(dir.Root().string() + "/no/such/dir/x.xml", tree));
  EXPECT_EQ(log.Count(), 1u);

  const std::unique_ptr<XmlDocument> built = CStorageSerializer::saveStorageToXmlDocument(tree);
  EXPECT_STREQ(built->document_element().name(), "folder");
  EXPECT_STREQ(built->document_element().attribute("name").value(), "T");
}

// The three flags of loadFromDirectory are, in order: put the items in a folder named after the
// directory, name each root after its file, and take only the .xml files.
TEST(StorageXmlTest, DirectoriesInCharacterCodeOrder) {
  TempDir dir;
  const std::string data = dir.MakeFolder("units");
  dir.WriteText("units/b.xml", Folder("B", ""));
  dir.WriteText("units/a.xml", Folder("A", ""));
  dir.WriteText("units/c.txt", Folder("C", ""));
  dir.WriteText("units/Z.xml", Folder("Z", ""));
  dir.WriteText("units/a_b.xml", Folder("AB", ""));

  // Upper case sorts before lower case (Z is 5A, a is 61), and "a.xml" comes before "a_b.xml"
  // because "." is 2E and "_" is 5F. A sort by language rules could order these differently.
  EXPECT_EQ(StorageTools::GetFiles(data), (std::vector<std::string>{data + "/Z.xml", data + "/a.xml",
                                                                      data + "/a_b.xml", data + "/b.xml",
                                                                      data + "/c.txt"}));
  // A slash at the end of the path is not doubled in the results.
  EXPECT_EQ(StorageTools::GetFiles(data + "/"), (std::vector<std::string>{data + "/Z.xml", data + "/a.xml",
                                                                            data + "/a_b.xml", data + "/b.xml",
                                                                            data + "/c.txt"}));
  EXPECT_TRUE(StorageTools::GetDirectories(data).empty());
  EXPECT_TRUE(StorageTools::GetFiles(data + "/none").empty());

  StorageFolder byRoot;
  EXPECT_TRUE(CStorageSerializer::loadFromDirectory(data, byRoot, false, false, true));
  EXPECT_EQ(NamesOf(byRoot), (std::vector<std::string>{"Z", "A", "AB", "B"}));
  StorageFolder byFile;
  // With the last flag off, c.txt is read as XML like the others and comes in as "c".
  EXPECT_TRUE(CStorageSerializer::loadFromDirectory(data, byFile, false, true, false));
  EXPECT_EQ(NamesOf(byFile), (std::vector<std::string>{"Z", "a", "a_b", "b", "c"}));
  StorageFolder grouped;
  EXPECT_TRUE(CStorageSerializer::loadFromDirectory(data, grouped, true, true, true));
  ASSERT_EQ(NamesOf(grouped), std::vector<std::string>{"units"});
  EXPECT_EQ(NamesOf(*grouped.GetFolder("units")), (std::vector<std::string>{"Z", "a", "a_b", "b"}));

  // The group folder comes with the first file, even a skipped one.
  const std::string textOnly = dir.MakeFolder("texts");
  dir.WriteText("texts/readme.txt", "x");
  StorageFolder onlySkipped;
  EXPECT_TRUE(CStorageSerializer::loadFromDirectory(textOnly, onlySkipped, true, false, true));
  ASSERT_EQ(NamesOf(onlySkipped), std::vector<std::string>{"texts"});
  EXPECT_EQ(onlySkipped.GetFolder("texts")->Count(), 0);

  // Character codes of UTF-16: U+1F600 (a surrogate pair) before U+FF21,
  // although its UTF-8 bytes come after.
  const std::string wide = dir.MakeFolder("wide");
  dir.WriteText("wide/\xEF\xBC\xA1.xml", Folder("FF21", ""));
  // In UTF-16 this name starts with D83D, which is less than FF21. In UTF-8 it starts with F0,
  // which is more than EF, so sorting the raw bytes would swap the two files.
  dir.WriteText("wide/\xF0\x9F\x98\x80.xml", Folder("1F600", ""));
  StorageFolder wideLoaded;
  EXPECT_TRUE(CStorageSerializer::loadFromDirectory(wide, wideLoaded, false, false, true));
  EXPECT_EQ(NamesOf(wideLoaded), (std::vector<std::string>{"1F600", "FF21"}));

  LogCapture log;
  StorageFolder none;
  // Unlike a missing file, a missing directory is reported by the return value only: no log line
  // is written, and no group folder is made although one is asked for.
  EXPECT_FALSE(CStorageSerializer::loadFromDirectory(dir.Root().string() + "/missing", none, true, true, true));
  EXPECT_EQ(log.Count(), 0u);
  EXPECT_EQ(none.Count(), 0);

  // A file that raises stops the directory with one line; later files stay unread.
  const std::string broken = dir.MakeFolder("broken");
  dir.WriteText("broken/1.xml", Folder("one", ""));
  dir.WriteText("broken/2.xml", Folder("two", "<int name=\"i\" value=\"nope\"/>"));
  dir.WriteText("broken/3.xml", Folder("three", ""));
  StorageFolder partial;
  EXPECT_FALSE(CStorageSerializer::loadFromDirectory(broken, partial, false, false, true));
  // "two" is listed although its content failed, because a file's root folder joins the target
  // before its items are read. "three" is missing because the walk ended with the second file.
  EXPECT_EQ(NamesOf(partial), (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(log.Formatted(), std::vector<std::string>{"ERROR Load from directory failed " + broken +
                                                      ", Input string was not in a correct format."});
}

TEST(StorageXmlTest, DirectoryTreesDepthFirst) {
  TempDir dir;
  const std::string root = dir.MakeFolder("root");
  dir.WriteText("root/a.xml", Folder("a", ""));
  // sub2 is made before sub1, so the order expected below cannot come from the order of creation.
  dir.WriteText("root/sub2/c.xml", Folder("c", ""));
  dir.WriteText("root/sub1/b.xml", Folder("b", ""));
  dir.WriteText("root/sub1/deep/d.xml", Folder("d", ""));
  dir.MakeFolder("root/sub1/empty");

  std::vector<std::string> walked;
  // The starting directory is not in the list. A directory comes before those inside it, and its
  // whole subtree before its next sibling.
  for (const std::string& d : StorageTools::GetAllDirectories(root)) walked.push_back(d);
  EXPECT_EQ(walked, (std::vector<std::string>{root + "/sub1", root + "/sub1/deep", root + "/sub1/empty",
                                              root + "/sub2"}));

  StorageFolder flat;
  EXPECT_TRUE(CStorageSerializer::loadDirectoriesRecursive(root, flat, false, true, true));
  // The files of a directory come before those of its subdirectories, so "d" from sub1/deep is
  // read before "c" from sub2.
  EXPECT_EQ(NamesOf(flat), (std::vector<std::string>{"a", "b", "d", "c"}));
  StorageFolder grouped;
  EXPECT_TRUE(CStorageSerializer::loadDirectoriesRecursive(root, grouped, true, true, true));
  // The groups lie side by side in the target and are not nested like the directories. "empty" has
  // no file and so gets no group.
  EXPECT_EQ(NamesOf(grouped), (std::vector<std::string>{"root", "sub1", "deep", "sub2"}));

  // A link back up is listed but not entered again.
  fs::create_directory_symlink(root, root + "/sub2/loop");
  walked.clear();
  for (const std::string& d : StorageTools::GetAllDirectories(root)) {
    walked.push_back(d);
    // Five paths are expected. Reaching 20 means the link is being followed round and round, and
    // the test stops there.
    ASSERT_LT(walked.size(), 20u);
  }
  EXPECT_EQ(walked, (std::vector<std::string>{root + "/sub1", root + "/sub1/deep", root + "/sub1/empty",
                                              root + "/sub2", root + "/sub2/loop"}));

  // The first failing directory stops the walk.
  dir.WriteText("root/sub1/deep/e.xml", Folder("e", "<bool name=\"b\" value=\"maybe\"/>"));
  LogCapture log;
  StorageFolder stopped;
  EXPECT_FALSE(CStorageSerializer::loadDirectoriesRecursive(root, stopped, false, true, true));
  // "e" is there as an empty root whose bool did not parse. "c" is missing because sub2 comes
  // after the directory that failed.
  EXPECT_EQ(NamesOf(stopped), (std::vector<std::string>{"a", "b", "d", "e"}));
  EXPECT_EQ(log.Count(), 1u);
}

// A record that keeps its state in a file item.
class Profile final : public CRawStorageDataUser {
 public:
  Profile(int32_t level, std::string title) : mLevel(level), mTitle(std::move(title)) {}
  // When the body runs, the base is built and the members hold their defaults, so the read can
  // overwrite them. An item without data leaves level 0 and an empty title.
  explicit Profile(StorageBinary& inFile) { ReadFrom(inFile); }
  // The bytes carry no field names, so the order here must be the one Deserialize reads. The
  // writer and its stream end with this method, so the item has to hold the data by then.
  void Serialize(StorageBinary& outFile) override {
    const std::unique_ptr<BinaryWriter> writer = StorageBinary::GetRawWriter();
    writer->WriteInt32(mLevel);
    writer->WriteString(mTitle);
    outFile.SetRawData(writer.get());
  }
  void Deserialize(StorageBinary& inFile) override {
    const std::unique_ptr<BinaryReader> reader = inFile.GetRawReader();
    // An item without data gives no reader; the fields then keep the values they had.
    if (!reader) return;
    mLevel = reader->ReadInt32();
    mTitle = reader->ReadString();
  }
  int32_t mLevel = 0;
  std::string mTitle;
};

// Writes to nothing a file item can take.
class NullStream final : public Stream {
 public:
  // Drops the bytes. What matters to the test is that this is a Stream but not a MemoryStream, so
  // SetRawData has nothing to take from it.
  void Write(const uint8_t*, size_t) override {}
};

TEST(StorageRawDataTest, WriterAndReaderOfFileItems) {
  LogCapture log;
  StorageBinary empty("e");
  EXPECT_EQ(empty.GetRawReader(), nullptr);

  const std::unique_ptr<BinaryWriter> writer = StorageBinary::GetRawWriter();
  writer->WriteInt32(1);
  StorageBinary file("f");
  file.SetRawData(writer.get());
  // Numbers are stored with the low byte first, so 1 becomes 01 00 00 00.
  EXPECT_EQ(file.Value(), (std::vector<uint8_t>{1, 0, 0, 0}));

  // This call and the one with the other stream are each refused with a log line, and the item
  // keeps the four bytes it already had.
  file.SetRawData(nullptr);
  const BinaryWriter elsewhere(std::make_unique<NullStream>());
  file.SetRawData(&elsewhere);
  EXPECT_EQ(file.asString(), "01000000");
  EXPECT_EQ(log.Formatted(), (std::vector<std::string>{"ERROR BinaryWriter is null",
                                                        "ERROR Wrong conversion from BinaryWriter to MemoryStream"}));

  // A data user through a file item and its XML form.
  Profile profile(12, "Caf\xC3\xA9");
  auto item = std::make_shared<StorageBinary>("profile", profile);
  // 0C000000 is the level 12, 04 the length of the title and 436166E9 its characters. The length
  // counts the bytes as stored: the last character takes two bytes in UTF-8 but one here.
  EXPECT_EQ(item->asString(), "0C00000004436166E9");
  StorageFolder root("r");
  root.AddItem(item);
  const Load back = Parsed(CStorageSerializer::saveStorageToString(root));
  // The pointer cast gives null if the item is missing or of another kind, which the ASSERT
  // catches before it is used. The item itself stays owned by the tree in "back".
  auto* read = dynamic_cast<StorageBinary*>(back.root->GetItem("profile").get());
  ASSERT_NE(read, nullptr);
  const Profile copy(*read);
  EXPECT_EQ(copy.mLevel, 12);
  EXPECT_EQ(copy.mTitle, "Caf\xC3\xA9");
  Profile refilled(0, "");
  read->DeserializeToDataUser(refilled);
  EXPECT_EQ(refilled.mLevel, 12);
  StorageBinary again("again");
  again.SerializeFromDataUser(refilled);
  EXPECT_TRUE(again.Equals(*read));
}

TEST(StorageRawDataTest, TextsAndTheirLengths) {
  struct Case {
    std::string text;
    // Each byte carries seven bits, the lowest group first, with the high bit set while more
    // follow. For 300, which is 2 * 128 + 44, that is 2C with the high bit set, so AC, and then
    // 02.
    std::vector<uint8_t> prefix;  // the length's 7-bit groups
    size_t bytes;
  };
  const Case cases[] = {
      {"", {0x00}, 0},
      {std::string(127, 'x'), {0x7F}, 127},
      {std::string(128, 'x'), {0x80, 0x01}, 128},
      {std::string(300, 'x'), {0xAC, 0x02}, 300},
      {std::string(16384, 'x'), {0x80, 0x80, 0x01}, 16384},
  };
  for (const Case& c : cases) {
    auto writer = StorageBinary::GetRawWriter();
    writer->WriteString(c.text);
    const auto& bytes = dynamic_cast<MemoryStream&>(*writer->BaseStream()).ToArray();
    // An ASSERT, because the comparison below reads as many bytes as the prefix has and must not
    // run past the end.
    ASSERT_EQ(bytes.size(), c.prefix.size() + c.bytes) << c.bytes;
    EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), bytes.begin())) << c.bytes;
    BinaryReader reader(bytes);
    EXPECT_EQ(reader.ReadString(), c.text);
    EXPECT_EQ(reader.Remaining(), 0u);
  }
  // ISO-8859-1: one byte per character up to U+00FF, "?" beyond.
  auto writer = StorageBinary::GetRawWriter();
  // Four characters go in as ten bytes of UTF-8. The third and fourth-from-last kinds of byte
  // sequence do not fit one byte each, so every such character becomes a single "?", and the
  // stored length is 4.
  writer->WriteString("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z");
  EXPECT_EQ(dynamic_cast<MemoryStream&>(*writer->BaseStream()).ToArray(),
            (std::vector<uint8_t>{4, 0xE9, '?', '?', 'z'}));

  auto numbers = StorageBinary::GetRawWriter();
  numbers->WriteInt16(-2);
  numbers->WriteUInt64(0x0102030405060708ull);
  // 1.5 and -0.25 have exact binary forms, so both can be compared without a tolerance.
  numbers->WriteSingle(1.5f);
  numbers->WriteDouble(-0.25);
  numbers->WriteBoolean(true);
  numbers->WriteSByte(-1);
  numbers->WriteChar(u'\u00FF');
  BinaryReader reader(dynamic_cast<MemoryStream&>(*numbers->BaseStream()).ToArray());
  EXPECT_EQ(reader.ReadInt16(), -2);
  EXPECT_EQ(reader.ReadUInt64(), 0x0102030405060708ull);
  EXPECT_EQ(reader.ReadSingle(), 1.5f);
  EXPECT_EQ(reader.ReadDouble(), -0.25);
  EXPECT_TRUE(reader.ReadBoolean());
  EXPECT_EQ(reader.ReadSByte(), -1);
  EXPECT_EQ(reader.ReadChar(), u'\u00FF');
  // Nothing left over means that the reads together took exactly as many bytes as the writes put
  // in.
  EXPECT_EQ(reader.Remaining(), 0u);
}

TEST(StorageRawDataTest, LengthsAreCheckedAgainstTheBytesLeft) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    std::function<void(BinaryReader&)> read;
    const char* error;
  };
  const auto readString = [](BinaryReader& r) { r.ReadString(); };
  // The lengths are worked out from their 7-bit groups. FF FF FF FF 07 gives 2147483647, a valid
  // length but far more than the bytes left; with 0F at the end all 32 bits are set, which is -1
  // as a signed int. A fifth byte that still announces another is a format error, whatever follows
  // it.
  const Case cases[] = {
      {"length beyond the bytes", {5, 'a', 'b'}, readString, "end"},
      {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 0x07}, readString, "end"},
      {"negative length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F}, readString, "io"},
      {"six length groups", {0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, readString, "format"},
      {"cut length", {0x80}, readString, "end"},
      {"no bytes", {}, readString, "end"},
      {"int of three bytes", {1, 2, 3}, [](BinaryReader& r) { r.ReadInt32(); }, "end"},
      {"double of seven", {1, 2, 3, 4, 5, 6, 7}, [](BinaryReader& r) { r.ReadDouble(); }, "end"},
      {"byte of none", {}, [](BinaryReader& r) { r.ReadByte(); }, "end"},
      {"negative byte count", {1}, [](BinaryReader& r) { r.ReadBytes(-1); }, "range"},
  };
  for (const Case& c : cases) {
    BinaryReader reader(c.bytes);
    std::string error = "none";
    try {
      c.read(reader);
    } catch (const Shared::EndOfStreamException&) {
      error = "end";
    } catch (const Shared::IOException&) {
      error = "io";
    } catch (const Shared::FormatException&) {
      error = "format";
    } catch (const Shared::ArgumentOutOfRangeException&) {
      error = "range";
    }
    EXPECT_EQ(error, c.error) << c.what;
    // This holds for strings too, where the length comes first: after {5, 'a', 'b'} fails, the
    // reader is back before the 5 and not on the 'a'.
    EXPECT_EQ(reader.Position(), 0u) << c.what;  // a failed read moves nothing
  }
  BinaryReader reader(std::vector<uint8_t>{1, 2, 3});
  // Asking for more bytes than are left is no error here: the three that remain are returned, and
  // at the end an empty list. The fixed-size reads above raise instead.
  EXPECT_EQ(reader.ReadBytes(10), (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(reader.ReadBytes(10).empty());
}

TEST(StorageXmlTest, LargeFilesAndItemsThatOutliveTheirTree) {
  TempDir dir;
  // Well over one read chunk and many item slabs.
  StorageFolder big("big");
  for (int32_t i = 0; i < 3000; ++i) {
    auto sub = std::make_shared<StorageFolder>("f" + std::to_string(i));
    sub->AddItem(std::make_shared<StorageInt>("i", i));
    // The texts run from 0 to 39 characters, so empty values are among them.
    sub->AddItem(std::make_shared<StorageString>("s", std::string(size_t(i % 40), 'x')));
    big.AddItem(sub);
  }
  const std::string file = dir.Root().string() + "/big.xml";
  ASSERT_TRUE(CStorageSerializer::saveStorageToFile(file, big));
  // Makes sure that the file is as large as this test needs; with a small one the checks below
  // would pass without showing much.
  ASSERT_GT(fs::file_size(file), 200000u);

  // Declared outside the block so that they outlive both trees, which are destroyed where it ends.
  std::shared_ptr<StorageFolder> kept;
  StorageItemPtr keptItem;
  {
    StorageFolder streamed;
    ASSERT_TRUE(CStorageSerializer::loadFromFile(file, streamed, false, false));
    StorageFolder parsed;
    ASSERT_TRUE(CStorageSerializer::loadFromXDocument(file, parsed, false, false));
    EXPECT_TRUE(streamed.Equals(big));
    EXPECT_TRUE(parsed.Equals(big));
    kept = streamed.GetFolder("f1234");
    keptItem = parsed.GetFolder("f2999")->GetItem("s");
  }
  // The trees are gone; what was kept still reads, and may be let go on
  // another thread.
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->GetItemAsInt("i"), 1234);
  EXPECT_EQ(keptItem->asString(), std::string(2999 % 40, 'x'));
  // Moving both pointers in leaves the new thread with the last references, so the items are freed
  // there and not on the thread that read them. The lambda must be mutable, as reset changes what
  // it captured.
  std::thread other([moved = std::move(kept), item = std::move(keptItem)]() mutable {
    EXPECT_EQ(moved->GetItemAsString("s").size(), size_t(1234 % 40));
    moved.reset();
    item.reset();
  });
  other.join();

  // Trees read on a thread that then ends.
  std::shared_ptr<StorageFolder> fromThread;
  std::thread loader([&] {
    auto root = std::make_shared<StorageFolder>();
    EXPECT_TRUE(CStorageSerializer::loadFromFile(file, *root, false, false));
    // Only "f7" leaves the thread; the rest of its tree goes when the lambda returns.
    fromThread = root->GetFolder("f7");
  });
  // The join must come before the pointer is read: it ends the thread and makes its write visible
  // here.
  loader.join();
  ASSERT_NE(fromThread, nullptr);
  EXPECT_EQ(fromThread->GetItemAsInt("i"), 7);

  // An empty file holds no tree.
  const std::string empty = dir.WriteText("empty.xml", "");
  // Empty input is handled like malformed XML: the streaming loader raises, while the whole-file
  // loader below logs the failure and returns false.
  EXPECT_THROW(CStorageSerializer::loadFromFile(empty, big, true, false), XmlException);
  LogCapture log;
  EXPECT_FALSE(CStorageSerializer::loadFromXDocument(empty, big, true, false));
  EXPECT_EQ(log.Formatted().at(0), "ERROR Failed to load file \"" + empty + "\", see exception details below");
}

}  // namespace
