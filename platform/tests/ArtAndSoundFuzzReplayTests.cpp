// The view art's and the sound bank's fuzz bodies over their corpora (the
// compiled sample art and bank among them), cut and flipped, and past
// crashes.

#include <gtest/gtest.h>

#include "fuzz/bodies/SoundBankFuzz.h"
#include "fuzz/bodies/ViewArtFuzz.h"
#include "testing/FuzzCorpus.h"

namespace {

using Testing::FilesOf;
using Testing::FuzzDir;
using Testing::ReadFile;

template <class Body>
void Replay(const char* name, Body body) {
  const auto files = FilesOf(FuzzDir() / "corpus" / name);
  ASSERT_FALSE(files.empty()) << name;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(body(bytes.data(), bytes.size())) << file;
  }
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / name)) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(body(bytes.data(), bytes.size())) << file;
  }
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / name, Testing::CutAndFlip().Xor({0x01, 0x20, 0x80}),
                               [&](const uint8_t* data, size_t size) { return body(data, size); }, [] {});
}

}  // namespace

TEST(ViewArtFuzzTests, CorpusRegressionsAndCutsReplay) { Replay("view_art", Platform::Scene::Fuzz::ReadViewArt); }

TEST(SoundBankFuzzTests, CorpusRegressionsAndCutsReplay) { Replay("sound_bank", Platform::Audio::Fuzz::ReadSoundBank); }
