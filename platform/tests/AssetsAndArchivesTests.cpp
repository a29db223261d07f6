// The headless asset layers: bundles of typed assets, fonts, built-in
// resources, the zip reader's bounds, the path guard and the URL helpers.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/archive/ZipArchive.h"
#include "platform/bundles/AssetBundle.h"
#include "platform/files/PathGuard.h"
#include "platform/resources/BuiltInResources.h"
#include "platform/web/WebRequest.h"
#include "testing/TempFolder.h"
#include "testing/ZipBomb.h"

using Platform::Bundles::AssetBundle;
using Platform::Bundles::AssetBundleRequest;
using Platform::Bundles::FontAsset;
using Platform::Bundles::TextAsset;

namespace {
// Copies exactly the characters of the string, without a terminating zero, so a one-letter text
// becomes one byte and sizes can be compared directly.
std::vector<uint8_t> B(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A font header: the tag, the table count, then room for `room` table entries.
std::vector<uint8_t> FontHeader(uint32_t tag, uint16_t tables, size_t room) {
  // Tag and count are written high byte first: tag 0x00010000 with two tables gives 00 01 00 00 00
  // 02. Six zero bytes then bring the header to 12 bytes.
  std::vector<uint8_t> b = {uint8_t(tag >> 24), uint8_t(tag >> 16), uint8_t(tag >> 8), uint8_t(tag), uint8_t(tables >> 8),
                            uint8_t(tables), 0, 0, 0, 0, 0, 0};
  // An entry takes 16 bytes. The room is given apart from the count so that a header can promise
  // more than it holds: three tables with room for two make 44 bytes where 60 are needed.
  b.resize(b.size() + room * 16, 0);
  return b;
}
}  // namespace

// Feeds well-formed and broken headers to FontAsset::FromAsset, which must judge by the bytes
// alone, because the asset name is the same for every row.
TEST(FontAsset, OnlyFontBytesAreFonts) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool font;
    FontAsset::Format format;
  };
  // A collection passes with a table count of zero, while the same count under the TrueType tag is
  // refused. The format column of a refused row is only a filler, since it is compared only when a
  // font came back.
  const Case cases[] = {
      {"TrueType", FontHeader(0x00010000u, 2, 2), true, FontAsset::Format::TrueType},
      {"Apple TrueType", FontHeader(0x74727565u, 1, 1), true, FontAsset::Format::TrueType},
      {"OpenType", FontHeader(0x4F54544Fu, 1, 1), true, FontAsset::Format::OpenType},
      {"collection", FontHeader(0x74746366u, 0, 0), true, FontAsset::Format::Collection},
      {"no tables", FontHeader(0x00010000u, 0, 0), false, FontAsset::Format::TrueType},
      {"tables past the end", FontHeader(0x00010000u, 3, 2), false, FontAsset::Format::TrueType},
      {"cut header", {0x00, 0x01, 0x00, 0x00, 0x00}, false, FontAsset::Format::TrueType},
      {"a text", B("{\"language\":\"English\"}"), false, FontAsset::Format::TrueType},
      {"empty", {}, false, FontAsset::Format::TrueType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto font = FontAsset::FromAsset("Fonts/x", c.bytes);
    // Being an assertion, a wrong verdict ends the whole test, so the rows after it are not tried.
    // The trace above names the row that failed.
    ASSERT_EQ(font != nullptr, c.font);
    if (font) {
      EXPECT_EQ(font->format(), c.format);
      EXPECT_EQ(font->bytes(), c.bytes);
      EXPECT_EQ(font->name(), "Fonts/x");
    }
  }
}

// An asset loads as the type asked for and is kept per type; a request
// taken before the bundle goes away still hands its asset over.
TEST(AssetBundle, AssetsAreTypedKeptAndOutliveAnUnload) {
  const std::vector<uint8_t> font = FontHeader(0x00010000u, 1, 1);
  std::string error;
  // Build packs the named assets into bytes and LoadFromMemory opens them again, so the test needs
  // no file on disk.
  auto bundle = AssetBundle::LoadFromMemory("b", AssetBundle::Build({{"Texts/a", B("alpha")}, {"Fonts/f", font}}), &error);
  ASSERT_NE(bundle, nullptr) << error;
  // The asset exists, but "alpha" has no font header, so asking for a font gives null. That
  // refusal must not spoil the load of the same path as a text right after it.
  EXPECT_EQ(bundle->LoadAsset<FontAsset>("Texts/a"), nullptr);
  const auto text = bundle->LoadAsset<TextAsset>("Texts/a");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->text(), "alpha");
  // Compares pointers, not contents: the second load has to hand out the very object of the first.
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/a"), text);
  ASSERT_NE(bundle->LoadAsset<FontAsset>("Fonts/f"), nullptr);
  EXPECT_EQ(bundle->LoadAsset<TextAsset>("Texts/none"), nullptr);

  // The request is taken while the bundle is alive but not finished yet. Unloading and destroying
  // the bundle next proves that the request itself keeps what it needs to deliver the font.
  AssetBundleRequest request(*bundle, "Fonts/f", Platform::Bundles::AssetType::Of<FontAsset>());
  bundle->Unload(true);
  bundle.reset();
  // The order of these calls matters. The request first reports that it is not done and has no
  // asset, and only a later poll reports it done, with full progress and the font.
  EXPECT_FALSE(request.isDone());
  EXPECT_EQ(request.asset(), nullptr);
  EXPECT_TRUE(request.isDone());
  EXPECT_EQ(request.progress(), 1.0f);
  ASSERT_NE(request.asset(), nullptr);
  // The request hands over the base type. The cast down holds because the request was made for
  // FontAsset.
  EXPECT_EQ(std::static_pointer_cast<FontAsset>(request.asset())->bytes(), font);

  EXPECT_EQ(AssetBundle::LoadFromMemory("bad", B("not a zip"), &error), nullptr);
  EXPECT_NE(error, "");
}

// The lookup takes a path without its extension, so "YALConfig/config" finds config.json. The root
// is shared by the whole process, which is why the test clears it at the end.
TEST(BuiltInResources, AssetsByPathWithoutExtensionNeverOutsideTheFolder) {
  Testing::TempFolder dir;
  dir.WriteText("res/YALConfig/config.json", "{}");
  // Lies one level above the root, so "../secret" names a file that really exists. Its refusal
  // then comes from the path and not from a missing file.
  dir.WriteText("secret.txt", "outside");
  Platform::Resources::BuiltInResources::SetRoot(dir / "res");
  EXPECT_EQ(Platform::Resources::BuiltInResources::LoadText("YALConfig/config").value_or(""), "{}");
  EXPECT_FALSE(Platform::Resources::BuiltInResources::LoadText("../secret").has_value());
  EXPECT_FALSE(Platform::Resources::BuiltInResources::LoadText("/etc/passwd").has_value());
  // The file is found, but its two bytes "{}" are no font, so the typed load gives null.
  EXPECT_EQ(Platform::Resources::BuiltInResources::Load<FontAsset>("YALConfig/config"), nullptr);
  Platform::Resources::ResourceRequest request("YALConfig/config", Platform::Bundles::AssetType::Of<TextAsset>());
  // Asking is what moves the request on: the first poll answers false and the second true, with no
  // frame loop running between them.
  EXPECT_FALSE(request.isDone());
  EXPECT_TRUE(request.isDone());
  ASSERT_NE(request.asset(), nullptr);
  EXPECT_EQ(std::static_pointer_cast<TextAsset>(request.asset())->text(), "{}");
  // Without a root nothing is found, not even the path that loaded above. This also keeps later
  // tests from reading a temporary folder that is gone.
  Platform::Resources::BuiltInResources::SetRoot(std::nullopt);
  EXPECT_FALSE(Platform::Resources::BuiltInResources::LoadText("YALConfig/config").has_value());
}

TEST(ZipArchiveReader, ReadsAreBoundedAndDamageIsAnError) {
  Platform::Archive::ZipArchiveWriter w;
  // Entries keep the order in which they were added and a directory counts as one, so the indices
  // below are 0 for a.txt, 1 for dir/ and 2 for dir/b.txt.
  w.AddEntry("a.txt", B(std::string(1000, 'a')));
  w.AddEntry("dir/", {});
  w.AddEntry("dir/b.txt", B("b"));
  const std::vector<uint8_t> bytes = w.ToBytes();
  // The first option bounds the number of entries. Three entries fit a bound of 3, and the same
  // bytes are refused further down with a bound of 2.
  Platform::Archive::ZipArchiveReader zip(bytes, Platform::Archive::ZipReadOptions{3, true});
  ASSERT_EQ(zip.Entries().size(), 3u);
  EXPECT_TRUE(zip.Entries()[1].IsDirectory);
  EXPECT_EQ(zip.Find("dir/b.txt"), 2);
  // The second argument is an upper bound, not an expected size: one byte is fine under a bound of
  // 10. For the 1000 byte entry a bound of 999 throws and 1000 is just enough.
  EXPECT_EQ(zip.Read(2, 10), B("b"));
  EXPECT_THROW(zip.Read(0, 999), std::runtime_error);
  EXPECT_EQ(zip.Read(0, 1000).size(), 1000u);
  EXPECT_THROW(Platform::Archive::ZipArchiveReader(bytes, Platform::Archive::ZipReadOptions{2, true}), std::runtime_error);
  // The bytes begin with the signature of a local zip header, but no directory follows. The
  // signature alone must not be enough to open an archive.
  EXPECT_THROW(Platform::Archive::ZipArchiveReader(B("PK\x03\x04 not really")), std::runtime_error);
  // A flipped byte in the first entry's data fails its read, not the process.
  std::vector<uint8_t> damaged = bytes;
  // A local header takes 30 bytes and the name "a.txt" 5 more, so without extra fields the data
  // starts at byte 35 and byte 40 lies within it.
  damaged[40] ^= 0xFF;
  // The damage may be noticed on opening or on reading, and both are accepted. EXPECT_THROW
  // catches the exception of the read itself, so the handler below sees only one thrown by the
  // constructor.
  try {
    Platform::Archive::ZipArchiveReader broken(damaged);
    EXPECT_THROW(broken.Read(0, 1000), std::runtime_error);
  } catch (const std::runtime_error&) {
    SUCCEED() << "refused when opened";
  }
}

// Streamed reads hand out at most one chunk at a time whatever the entry
// holds, and never a byte past what the directory declares: a gigabyte of
// zeros declared as a kilobyte stops within the first chunk.
TEST(ZipArchiveReader, StreamedReadsStayWithinOneChunkAndTheDeclaredSize) {
  constexpr uint64_t GiB = 1ull << 30;
  constexpr size_t CHUNK = Platform::Archive::ZipArchiveReader::STREAM_CHUNK_BYTES;
  struct Case {
    const char* What;
    uint64_t Actual;
    uint64_t Declared;
    uint64_t MaxBytes;
    bool Accepted;
    const char* Refusal;
  };
  // Declared is the size the directory claims and MaxBytes the bound the caller sets, and the two
  // are refused with different messages. The last row exceeds neither, so its shortage shows only
  // when the data ends after 1000 of 5000 bytes.
  const Case cases[] = {
      {"an honest entry past 64 MiB streams whole", 80ull << 20, 80ull << 20, GiB, true, ""},
      {"a gigabyte declared as a kilobyte", GiB, 1024, GiB, false, "inflates past its declared size of 1024 bytes"},
      {"a gigabyte declared as nothing", GiB, 0, GiB, false, "inflates past its declared size of 0 bytes"},
      {"one byte more than declared", CHUNK + 1, CHUNK, GiB, false, "inflates past its declared size"},
      {"an honest gigabyte past the reader's bound", GiB, GiB, GiB - 1, false, "is larger than allowed"},
      {"fewer bytes than declared", 1000, 5000, GiB, false, "is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    const std::vector<uint8_t> bytes = Testing::ZipOfZeros("bomb.bin", c.Actual, c.Declared);
    // Deflate shrinks zeros by roughly a thousand to one, so even a gigabyte packs into about one
    // megabyte. This keeps the test's own input small.
    EXPECT_LT(bytes.size(), 2u << 20);
    Platform::Archive::ZipArchiveReader zip(bytes);
    uint64_t seen = 0;
    size_t largest = 0;
    bool allZero = true;
    // Only adds up and inspects the pieces, without storing them, so that the test does not itself
    // need a gigabyte of memory.
    const auto sink = [&](const uint8_t* data, size_t size) {
      seen += size;
      largest = std::max(largest, size);
      for (size_t i = 0; i < size; ++i) allZero = allZero && data[i] == 0;
    };
    if (c.Accepted) {
      zip.ReadTo(0, c.MaxBytes, sink);
      EXPECT_EQ(seen, c.Actual);
    } else {
      // A plain try is used in place of EXPECT_THROW because the message is checked too: it must
      // give the reason and name the entry.
      try {
        zip.ReadTo(0, c.MaxBytes, sink);
        ADD_FAILURE() << "not refused";
      } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.Refusal), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("\"bomb.bin\""), std::string::npos) << e.what();
      }
      // Bytes may reach the sink before the refusal, though never more than declared. A caller can
      // therefore rely on what it received only once ReadTo has returned normally.
      EXPECT_LE(seen, c.Declared);
    }
    EXPECT_LE(largest, CHUNK);
    EXPECT_TRUE(allZero);
  }
}

TEST(PathGuard, RelativeNamesStayInsideTheirFolder) {
  struct Case {
    const char* path;
    bool plain;
  };
  // Any ".." is refused, even in "a/../b", which would end up inside again. A trailing slash is
  // allowed, but an empty part in the middle is not. Backslashes and drive prefixes are refused on
  // every platform.
  const Case cases[] = {{"a.txt", true},      {"a/b/c.bytes", true}, {"dir/", true},    {"", false},
                        {"/abs", false},      {"../up", false},      {"a/../b", false}, {"a/./b", false},
                        {"a//b", false},      {"a\\b", false},       {"C:x", false},    {"..", false}};
  for (const Case& c : cases) {
    std::string refused;
    EXPECT_EQ(Platform::Files::IsPlainRelativePath(c.path, refused), c.plain) << c.path;
    if (!c.plain) {
      EXPECT_NE(refused, "") << c.path;
    }
  }
  Testing::TempFolder dir;
  std::filesystem::create_directories(dir / "root/in");
  std::filesystem::create_directories(dir / "out");
  // The link sits inside the root but leads to its sibling folder. "link/x.txt" is a plain name,
  // so only a check that follows links can tell that it leaves the root.
  std::filesystem::create_directory_symlink(dir / "out", dir / "root/link");
  std::string refused;
  // The file does not exist, and the path still resolves, so the call can also be used for files
  // about to be created.
  EXPECT_TRUE(Platform::Files::ResolveInside(dir / "root", "in/x.txt", refused).has_value());
  EXPECT_FALSE(Platform::Files::ResolveInside(dir / "root", "link/x.txt", refused).has_value());
  EXPECT_NE(refused.find("link"), std::string::npos);
  EXPECT_FALSE(Platform::Files::ResolveInside(dir / "root", "../out/x.txt", refused).has_value());
  // Whole path parts are compared, not characters: "/a/bc" begins with "/a/b" but is a different
  // folder. A folder counts as inside itself, with or without a trailing slash.
  EXPECT_TRUE(Platform::Files::IsInside("/a/b", "/a/b/c"));
  EXPECT_TRUE(Platform::Files::IsInside("/a/b/", "/a/b"));
  EXPECT_FALSE(Platform::Files::IsInside("/a/b", "/a/bc"));
  EXPECT_FALSE(Platform::Files::IsInside("/a/b", "/a"));
}

TEST(WebRequest, UrlComponentsAreEscapedAndOnlyWebAddressesAreServed) {
  // Escaping works on UTF-8 bytes, so the one letter é becomes the two escapes %C3%A9. A space
  // becomes %20 and not a plus sign, and the marks ~-._ stay as they are.
  EXPECT_EQ(Platform::Web::EscapeUrlComponent("a b&c=d/é~-._"), "a%20b%26c%3Dd%2F%C3%A9~-._");
  EXPECT_TRUE(Platform::Web::IsWebUrl("http://127.0.0.1/x"));
  EXPECT_TRUE(Platform::Web::IsWebUrl("HTTPS://example.org/"));
  // The scheme is compared without regard to case, for refusal as for acceptance. "http:/x" has
  // the right scheme but only one slash, so it is refused as well.
  for (const char* url : {"file:///dev/zero", "FILE:///etc/passwd", "ftp://127.0.0.1/x", "gopher://h/", "/etc/passwd",
                          "http:/x", "javascript:alert(1)", ""}) {
    EXPECT_FALSE(Platform::Web::IsWebUrl(url)) << url;
  }
}
