// The packager's archives: which entries each holds, and the server's
// archive index signed by the build's key.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/crypto/Signatures.h"
#include "platform/archive/ZipArchive.h"
#include "tools/packager/Packager.h"

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The names are sorted, so a comparison does not depend on the order in which an archive stores
// its entries.
std::vector<std::string> EntriesOf(const std::vector<uint8_t>& zip) {
  Platform::Archive::ZipArchiveReader reader(zip);
  std::vector<std::string> names;
  for (const auto& entry : reader.Entries()) names.push_back(entry.Name);
  std::sort(names.begin(), names.end());
  return names;
}

// Two files under Assets/View, one each in the Data and Logic folders, and one outside Assets. The
// archive test expects the last in none of the three archives it opens.
Tools::Packager::PackageInput Input() {
  Tools::Packager::PackageInput input;
  input.Files["Assets/View/SceneTemplates.bytes"] = Bytes("templates");
  input.Files["Assets/View/Camera.bytes"] = Bytes("camera");
  input.Files["Assets/LogicResources/Runtime/Data/Units.bytes"] = Bytes("units");
  input.Files["Assets/LogicResources/Runtime/Logic/Rules.bytes"] = Bytes("rules");
  input.Files["content.md5"] = Bytes("sums");
  return input;
}

TEST(PackagerArchives, EachArchiveHoldsItsFilesUnderTheirNamesRelativeToIt) {
  const Tools::Packager::PackageOutput out = Tools::Packager::Package(Input());
  // An entry's name is the input path less the folder the archive stands for:
  // Assets/LogicResources/Runtime/Data/Units.bytes is Units.bytes in Data.zip, while Other.zip
  // stands for Assets and keeps the View/ part.
  EXPECT_EQ(EntriesOf(out.Server.at("Archives/Assets/Other.zip")),
            (std::vector<std::string>{"View/Camera.bytes", "View/SceneTemplates.bytes"}));
  EXPECT_EQ(EntriesOf(out.Server.at("Archives/Assets/LogicResources/Runtime/Data.zip")),
            (std::vector<std::string>{"Units.bytes"}));
  EXPECT_EQ(EntriesOf(out.Server.at("Archives/Assets/LogicResources/Runtime/Logic.zip")),
            (std::vector<std::string>{"Rules.bytes"}));
  // Read takes an index, so the entry is looked up by name first; its position in the archive is
  // not assumed.
  Platform::Archive::ZipArchiveReader other(out.Server.at("Archives/Assets/Other.zip"));
  for (size_t i = 0; i < other.Entries().size(); ++i) {
    if (other.Entries()[i].Name == "View/SceneTemplates.bytes") {
      EXPECT_EQ(other.Read(i, 1 << 20), Bytes("templates"));
    }
  }
}

TEST(PackagerArchives, WithASigningKeyTheServersIndexIsSignedAndThePackagedOneIsNot) {
  // A fresh key pair for each run, so the test needs no stored key.
  const auto key = Shared::Crypto::Ed25519::Generate();
  ASSERT_TRUE(key);
  Tools::Packager::PackageInput input = Input();
  input.SigningKey = Shared::Crypto::Ed25519::WritePrivateKey(key->Private);
  const Tools::Packager::PackageOutput out = Tools::Packager::Package(input);
  const auto& served = out.Server.at("Archives/ArchivesFileInfoIndex.json");
  const auto& packaged = out.Packaged.at("Archives/ArchivesFileInfoIndex.json");
  std::string reason;
  const auto payload = Shared::Crypto::SignedDocument::Open(std::string(served.begin(), served.end()),
                                                            Shared::Crypto::Ed25519::KeyText(key->Public), reason);
  ASSERT_TRUE(payload) << reason;
  // The signed payload must be the packaged index byte for byte: signing wraps the text and leaves
  // it otherwise unchanged.
  EXPECT_EQ(*payload, std::string(packaged.begin(), packaged.end()));
  // A key that cannot be read has to stop the packaging, instead of yielding an index without a
  // signature.
  input.SigningKey = "not a key";
  EXPECT_THROW(Tools::Packager::Package(input), std::runtime_error);
}

}  // namespace
