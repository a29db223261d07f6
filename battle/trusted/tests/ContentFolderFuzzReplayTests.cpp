// The content folder fuzz target's seeds and past crashes through its body,
// and each file of the valid folder given back unchanged (no fault).

#include <gtest/gtest.h>

#include <vector>

#include "fuzz/bodies/ContentFolderFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/trusted/ContentFolder.h"

namespace {

using Testing::FuzzDir;
namespace Fuzz = Shared::Battle::Trusted::Fuzz;

TEST(ContentFolderFuzz, SeedsAndRegressionsReplay) {
  Testing::LogCapture quiet;
  auto body = [](const uint8_t* data, size_t size) { EXPECT_TRUE(Fuzz::RunContentFolder(data, size)); };
  EXPECT_GE(Testing::ReplayFolder(FuzzDir() / "corpus" / "content_folder", body), 7u);
  Testing::ReplayFolder(FuzzDir() / "regressions" / "content_folder", body);
}

TEST(ContentFolderFuzz, EachFileUnchangedPassesAndCutFilesStayClean) {
  Testing::LogCapture quiet;
  Testing::Trusted::ContentFolder content;
  const auto files = content.Files();
  for (size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(files[i].first);
    std::vector<uint8_t> input{uint8_t(i)};
    input.insert(input.end(), files[i].second.begin(), files[i].second.end());
    EXPECT_TRUE(Fuzz::RunContentFolder(input.data(), input.size()));
    for (size_t keep : {input.size() / 3, input.size() - 1}) {
      EXPECT_TRUE(Fuzz::RunContentFolder(input.data(), keep));
    }
  }
}

}  // namespace
