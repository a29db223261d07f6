// The art and audio generators: shapes drawn with smooth edges and
// gradients, atlases whose images do not overlap, rigs compiled from their
// sources with their skins' own parts, sounds whose pitch and filters do
// what their recipes say, music that loops without a seam, and sources
// with faults refused at their file and line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "tools/art/VectorArt.h"
#include "tools/audio/SoundRecipes.h"
#include "tools/content/ArtSources.h"
#include "tools/content/AudioSources.h"
#include "tools/content/SourceTree.h"
#include "platform/audio/SoundBank.h"
#include "testing/TempFolder.h"

namespace {

using namespace Tools;
using Platform::Render::Color;

// Pixels lie row by row, four bytes each, with alpha last. The index is computed in size_t and not
// checked, so x and y must lie inside the raster.
uint8_t Alpha(const Art::Raster& r, int32_t x, int32_t y) { return r.rgba[(size_t(y) * size_t(r.width) + size_t(x)) * 4 + 3]; }

TEST(VectorArt, ACircleFillsInsideFadesAtItsEdgeAndIsClearOutside) {
  Art::Drawing d;
  Art::VectorShape c;
  c.kind = Art::VectorShape::Kind::Circle;
  c.rx = 1.0f;
  c.fill = Color::Rgba(255, 0, 0, 255);
  d.shapes.push_back(c);
  // 10 pixels a unit, 2 of padding: 24 pixels a side, the centre at 12.
  const Art::Raster r = Art::Rasterize(d, 10.0f, 2);
  ASSERT_EQ(r.width, 24);
  ASSERT_EQ(r.height, 24);
  EXPECT_EQ(Alpha(r, 12, 12), 255);
  // Offset 0 of a pixel is its red byte, here at the circle's centre.
  EXPECT_EQ(r.rgba[(12 * 24 + 12) * 4], 255);
  // The corner pixel's centre is 11.5 pixels from the middle both ways, about 16.3 in all, well
  // beyond the radius of 10.
  EXPECT_EQ(Alpha(r, 0, 0), 0);
  // Along the axis the edge falls between pixels 21 and 22 (centres 0.95
  // and 1.05 units out); on the slants pixels are partly covered.
  EXPECT_GE(Alpha(r, 21, 12), 230);
  EXPECT_LE(Alpha(r, 22, 12), 25);
  // Counts pixels neither clear nor full. A circle drawn with hard edges would give 0.
  int32_t partly = 0;
  for (int32_t y = 0; y < 24; ++y) {
    for (int32_t x = 0; x < 24; ++x) partly += Alpha(r, x, y) > 0 && Alpha(r, x, y) < 255;
  }
  EXPECT_GT(partly, 20) << "smooth edges";
  // Clear pixels next to the circle take its colour (no dark fringe when
  // drawn smoothly scaled).
  EXPECT_EQ(r.rgba[(12 * 24 + 23) * 4], 255) << "the red bled outwards";
}

TEST(VectorArt, ARadialGradientStartsAtItsInnerRadius) {
  Art::Drawing d;
  Art::VectorShape s;
  s.kind = Art::VectorShape::Kind::Rect;
  s.rx = s.ry = 1.0f;
  // Both fills are white and differ in alpha alone, so a pixel's alpha tells how far along the
  // gradient it lies.
  s.fill = Color::Rgba(255, 255, 255, 0);
  s.fill2 = Color::Rgba(255, 255, 255, 255);
  s.from = Art::Point{0, 0};
  s.to = Art::Point{1, 0};
  s.radial = true;
  s.inner = 0.5f;
  d.shapes.push_back(s);
  const Art::Raster r = Art::Rasterize(d, 20.0f, 0);
  // Two units at 20 pixels each, without padding. Pixel 34 has its centre at 34.5, so it lies
  // (34.5 - 20) / 20 = 0.725 units out; from the inner radius of 0.5 that is 0.225 / 0.5 = 0.45 of
  // the way.
  ASSERT_EQ(r.width, 40);
  // Units from the centre: 0.025 (clear), 0.725 (0.45 of the way), 0.975.
  EXPECT_EQ(Alpha(r, 20, 20), 0);
  EXPECT_NEAR(Alpha(r, 34, 20), 0.45 * 255, 3);
  EXPECT_NEAR(Alpha(r, 39, 20), 0.95 * 255, 3);
}

// --- Rig sources ---

const char* RIG = R"(<?xml version="1.0" encoding="utf-8"?>
<folder name="Rig">
  <str name="Name" value="Pip"/><float name="Mix" value="0.1"/><float name="PixelsPerUnit" value="32.0"/>
  <folder name="Palette"><str name="skin" value="#F0C0A0FF"/><str name="coat" value="#2050A0FF"/></folder>
  <folder name="Bones">
    <folder name="root"><str name="At" value="0 0"/></folder>
    <folder name="body"><str name="Parent" value="root"/><str name="At" value="0 0.5"/></folder>
    <folder name="head"><str name="Parent" value="body"/><str name="At" value="0 0.4"/></folder>
  </folder>
  <folder name="Slots">
    <folder name="body"><str name="Bone" value="body"/><str name="Part" value="coat"/></folder>
    <folder name="head"><str name="Bone" value="head"/><str name="Part" value="face"/></folder>
  </folder>
  <folder name="Parts">
    <folder name="coat"><folder name="c"><str name="Kind" value="Circle"/><str name="At" value="0 0"/><float name="Radius" value="0.3"/><str name="Fill" value="coat"/></folder></folder>
    <folder name="face"><folder name="c"><str name="Kind" value="Circle"/><str name="At" value="0 0"/><float name="Radius" value="0.2"/><str name="Fill" value="skin"/></folder></folder>
    <folder name="hat"><folder name="c"><str name="Kind" value="Rect"/><str name="At" value="0 0.2"/><str name="Size" value="0.4 0.2"/><str name="Fill" value="coat"/></folder></folder>
  </folder>
  <folder name="Skins">
    <folder name="festive">
      <folder name="Palette"><str name="coat" value="#C03020FF"/></folder>
      <folder name="Parts"><str name="head" value="hat"/></folder>
    </folder>
  </folder>
  <folder name="Clips">
    <folder name="idle">
      <float name="Duration" value="1.0"/>
      <folder name="Bones"><folder name="head"><str name="Rotate" value="0 0; 0.5 10; 1 0"/></folder></folder>
    </folder>
  </folder>
</folder>
)";

// GoogleTest builds a new fixture for each test, so each starts with a temporary folder object of
// its own; within one test, repeated calls of Compile share it.
class ArtSourcesTest : public ::testing::Test {
 protected:
  // Compiles a folder of one rig source holding `text`.
  std::optional<Platform::Scene::ViewArt::Contents> Compile(const std::string& text) {
    // Does nothing when the folder exists, so a test may call Compile in a loop.
    std::filesystem::create_directories(mTemp.Root() / "art");
    // The stream is a temporary and closes at the end of this statement, so the text is written
    // out before the compiler reads it. Truncation removes the previous call's source.
    std::ofstream(mTemp.Root() / "art" / "Pip.xml", std::ios::binary | std::ios::trunc) << text;
    Content::Context c;
    return Content::ArtSources::Compile(mTemp.Root().string(), c);
  }
  Testing::TempFolder mTemp{"art-sources"};
};

TEST_F(ArtSourcesTest, ARigCompilesWithItsSkinsOwnParts) {
  const auto art = Compile(RIG);
  ASSERT_TRUE(art.has_value());
  ASSERT_EQ(art->rigs.size(), 1u);
  const Platform::Scene::ArtRig& rig = art->rigs[0];
  EXPECT_EQ(rig.name, "Pip");
  // Bones are expected in the source's order: root, body, head. The checks on index 2 below mean
  // the head.
  ASSERT_EQ(rig.bones.size(), 3u);
  EXPECT_EQ(rig.bones[2].parent, "body");
  EXPECT_FLOAT_EQ(rig.bones[2].y, 0.4f);
  ASSERT_EQ(rig.clips.size(), 1u);
  ASSERT_EQ(rig.clips[0].timelines.size(), 1u);
  // One key for each part of "0 0; 0.5 10; 1 0".
  EXPECT_EQ(rig.clips[0].timelines[0].keys.size(), 3u);
  // Names are compared as a whole list, so order counts and an extra sprite fails too. The hat is
  // filled with "coat" like the coat itself, so it also gets a festive copy.
  std::vector<std::string> names;
  for (const auto& s : art->sprites) names.push_back(s.name);
  // The coat's colour changes in the festive skin: a part of its own; the
  // face's does not.
  EXPECT_EQ(names, (std::vector<std::string>{"Pip/coat", "Pip/coat@festive", "Pip/face", "Pip/hat", "Pip/hat@festive"}));
  // It reads back as a skeleton.
  const std::vector<uint8_t> bytes = Platform::Scene::ViewArt::Write(*art);
  Platform::Scene::ViewArt read;
  std::string error;
  std::vector<std::string> rigErrors;
  // Rig faults come back in a list apart from `error`, so a successful read is followed by a check
  // that this list is empty.
  ASSERT_TRUE(read.Read(bytes.data(), bytes.size(), error, rigErrors)) << error;
  EXPECT_TRUE(rigErrors.empty());
  EXPECT_NE(read.FindRig("Pip"), nullptr);
  EXPECT_FALSE(read.AtlasPixels().empty());
}

// Each row breaks one spot of the valid rig source and expects the refusal to name that spot.
TEST_F(ArtSourcesTest, FaultsAreRefusedAtTheirFileAndLine) {
  struct Fault {
    // A piece of RIG; its first occurrence is replaced by `now`, so it must be long enough to hit
    // the intended place first.
    const char* was;
    const char* now;
    // Part of the expected message, not all of it: for the unknown colour the name "hair" is
    // enough.
    const char* reason;
  };
  const Fault faults[] = {
      {R"(<str name="Parent" value="body"/><str name="At" value="0 0.4"/>)",
       R"(<str name="Parent" value="neck"/><str name="At" value="0 0.4"/>)", "bone 'head' names unknown parent bone 'neck'"},
      {R"(<str name="Bone" value="head"/>)", R"(<str name="Bone" value="tail"/>)", "slot 'head' names unknown bone 'tail'"},
      {R"(<str name="Part" value="face"/>)", R"(<str name="Part" value="mask"/>)", "slot 'head' names unknown part 'mask'"},
      {R"(<str name="head" value="hat"/>)", R"(<str name="head" value="crown"/>)", "skin 'festive' names unknown part 'crown'"},
      {R"(<folder name="head"><str name="Rotate")", R"(<folder name="neck"><str name="Rotate")", "clip 'idle' names unknown bone 'neck'"},
      {R"(value="0 0; 0.5 10; 1 0")", R"(value="0 0; 1.5 10; 1 0")", "a key outside the clip's length"},
      {R"(<str name="Fill" value="skin"/>)", R"(<str name="Fill" value="hair"/>)", "hair"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.now);
    std::string text = RIG;
    const size_t at = text.find(f.was);
    // Stops the test if RIG was edited and no longer holds the piece; otherwise replace() would
    // throw on npos.
    ASSERT_NE(at, std::string::npos);
    const int32_t line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    text.replace(at, std::string(f.was).size(), f.now);
    try {
      Compile(text);
      // Reached only when the broken source compiles. ADD_FAILURE records that and lets the
      // remaining rows run, where FAIL would leave the test.
      ADD_FAILURE() << "compiled";
    } catch (const Content::ContentError& e) {
      // The path is reported under "content/", not under the temporary folder the file really lies
      // in.
      EXPECT_EQ(e.File(), "content/art/Pip.xml");
      EXPECT_EQ(e.Line(), line) << e.what();
      EXPECT_NE(e.Reason().find(f.reason), std::string::npos) << e.what();
    }
  }
}

// --- Sounds ---

int32_t Crossings(const std::vector<float>& s, size_t from, size_t to) {
  int32_t n = 0;
  // Counts sign changes between neighbours in [from, to). Zero counts as positive, so the run -1,
  // 0, 1 is one crossing, not two.
  for (size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
  return n;
}

// Mean size of the step between neighbouring samples: high frequencies
// make it large.
double Roughness(const std::vector<float>& s) {
  double sum = 0.0;
  for (size_t i = 1; i < s.size(); ++i) sum += std::fabs(s[i] - s[i - 1]);
  // Divides by the sample count, so the list must not be empty.
  return sum / double(s.size());
}

TEST(SoundRecipes, NotesAreTheirFrequencies) {
  // A semitone is a factor of 2^(1/12). C4 lies nine below A4: 440 * 2^(-9/12) = 261.626. A1 lies
  // three octaves below: 440 / 8 = 55.
  EXPECT_FLOAT_EQ(Audio::NoteFrequency("A4"), 440.0f);
  EXPECT_NEAR(Audio::NoteFrequency("C4"), 261.626f, 0.01f);
  EXPECT_NEAR(Audio::NoteFrequency("C#4"), 277.183f, 0.01f);
  EXPECT_NEAR(Audio::NoteFrequency("Eb3"), 155.563f, 0.01f);
  EXPECT_NEAR(Audio::NoteFrequency("A1"), 55.0f, 0.001f);
  // Zero is the answer for a name that is no note, such as one without an octave or with a
  // character left over.
  for (const char* bad : {"H2", "A", "A9", "C##4", "", "a4x"}) EXPECT_EQ(Audio::NoteFrequency(bad), 0.0f) << bad;
}

TEST(SoundRecipes, ATonesPitchSlidesAndNoiseIsFiltered) {
  Audio::SoundRecipe r;
  r.seconds = 1.0f;
  Audio::SoundLayer tone;
  tone.from = 200.0f;
  tone.to = 800.0f;
  tone.envelope = Audio::Envelope{0, 0, 1, 0};
  r.layers = {tone};
  const std::vector<float> s = Audio::Render(r, 32000);
  ASSERT_EQ(s.size(), 32000u);
  // Two crossings a cycle: about 200 Hz in the first tenth, 800 in the last.
  EXPECT_NEAR(Crossings(s, 0, 3200), 2 * 20 * std::pow(4.0, 0.05), 3);
  // The pitch slides by equal ratios, so the middle of a window stands for the whole of it: 800 *
  // 4^(-0.05) is about 746 Hz, or 149 crossings in a tenth of a second. A straight-line slide
  // would pass 770 Hz there and give 154, outside the tolerance.
  EXPECT_NEAR(Crossings(s, 28800, 32000), 2 * 80 * std::pow(4.0, -0.05), 3);
  // Noise: the same seed the same samples; a low-pass smooths it, a
  // sweeping one more at the end than at the start.
  Audio::SoundRecipe n;
  n.seconds = 0.5f;
  Audio::SoundLayer white;
  white.kind = Audio::SoundLayer::Kind::Noise;
  white.seed = 7;
  white.envelope = Audio::Envelope{0, 0, 1, 0};
  n.layers = {white};
  const std::vector<float> raw = Audio::Render(n, 32000);
  // Vectors compare sample by sample without tolerance, so the noise may depend on nothing but the
  // recipe and the rate.
  EXPECT_EQ(raw, Audio::Render(n, 32000));
  // The recipe holds its own copy of the layer, so the filter is set there; changing `white` would
  // have no effect.
  n.layers[0].lowFrom = 8000.0f;
  n.layers[0].lowTo = 300.0f;
  const std::vector<float> swept = Audio::Render(n, 32000);
  // Half a second is 16000 samples, so these are the first and last quarter, without overlap.
  const std::vector<float> head(swept.begin(), swept.begin() + 4000), tail(swept.end() - 4000, swept.end());
  EXPECT_LT(Roughness(swept), Roughness(raw) * 0.7);
  EXPECT_LT(Roughness(tail), Roughness(head) * 0.5);
  // Loud layers are scaled down rather than clipped.
  r.gain = 3.0f;
  const std::vector<float> loud = Audio::Render(r, 32000);
  // This bound alone would also hold for silence; the next one demands a peak close to full level.
  EXPECT_LE(*std::max_element(loud.begin(), loud.end()), 1.0f);
  EXPECT_GT(*std::max_element(loud.begin(), loud.end()), 0.99f);
}

TEST(SoundRecipes, MusicLoopsAndATailWrapsToTheStart) {
  Audio::MusicRecipe m;
  m.tempo = 120.0f;
  m.stepBeats = 0.25f;
  m.steps = 8;
  Audio::MusicTrack t;
  t.instrument.envelope = Audio::Envelope{0, 0, 1, 0};
  // A note on the last step held over three: two of them past the end.
  t.notes = {0, 0, 0, 0, 0, 0, 0, Audio::NoteFrequency("A4")};
  // One hold per step, in line with the notes; a frequency of 0 marks a step without a note.
  t.holds = {1, 1, 1, 1, 1, 1, 1, 3};
  m.tracks = {t};
  // Eight sixteenths at 120 beats a minute: a second.
  const std::vector<float> s = Audio::Render(m, 16000);
  // Each step is 2000 samples. The note starts at 7 * 2000 = 14000 and lasts 6000, so it would end
  // at 20000; the last 4000 samples land at the start of the loop.
  ASSERT_EQ(s.size(), 16000u);
  EXPECT_NEAR(m.Seconds(), 1.0f, 1e-6f);
  // The first steps hold the wrapped tail; the middle is silent.
  const auto loud = [&](size_t a, size_t b) {
    float peak = 0.0f;
    for (size_t i = a; i < b; ++i) peak = std::max(peak, std::fabs(s[i]));
    return peak;
  };
  EXPECT_GT(loud(0, 4000), 0.3f);
  // Begins 100 samples after the tail's end at 4000 and asks for exact silence up to the note's
  // start.
  EXPECT_EQ(loud(4100, 14000), 0.0f);
  EXPECT_GT(loud(14000, 16000), 0.3f);
}

class AudioSourcesTest : public ::testing::Test {
 protected:
  // Writes one file but compiles the whole folder, so files left by earlier calls in the same test
  // take part.
  std::optional<std::vector<uint8_t>> Compile(const std::string& name, const std::string& text) {
    std::filesystem::create_directories(mTemp.Root() / "audio");
    std::ofstream(mTemp.Root() / "audio" / name, std::ios::binary | std::ios::trunc) << text;
    Content::Context c;
    return Content::AudioSources::Compile(mTemp.Root().string(), c);
  }
  Testing::TempFolder mTemp{"audio-sources"};
};

const char* SOUNDS = R"(<folder name="Sounds">
  <int name="SampleRate" value="16000"/>
  <folder name="zap">
    <float name="Seconds" value="0.25"/><float name="Gain" value="0.5"/>
    <folder name="a"><str name="Kind" value="Tone"/><str name="Wave" value="Square"/><float name="From" value="400"/><str name="Envelope" value="0 0 1 0"/></folder>
  </folder>
</folder>
)";

// Each track has as many entries as "Steps" says. A '-' holds the note before it, and the noise
// track has 'x' where a tone's track names a note.
const char* MUSIC = R"(<folder name="Music">
  <int name="SampleRate" value="8000"/>
  <folder name="music/test">
    <float name="Tempo" value="60"/><float name="StepBeats" value="0.5"/><int name="Steps" value="4"/>
    <folder name="bass"><str name="Kind" value="Tone"/><str name="Notes" value="A2 - . E3"/></folder>
    <folder name="hat"><str name="Kind" value="Noise"/><float name="HighPass" value="2000"/><str name="Notes" value="x . x ."/></folder>
  </folder>
</folder>
)";

TEST_F(AudioSourcesTest, SoundsAndMusicMakeOneBank) {
  // Called to put Music.xml on disk; its result is dropped. The next call compiles both files into
  // the bank under test.
  Compile("Music.xml", MUSIC);
  const auto bytes = Compile("Sounds.xml", SOUNDS);
  ASSERT_TRUE(bytes.has_value());
  Platform::Audio::SoundBank bank;
  std::string error;
  ASSERT_TRUE(bank.Read(bytes->data(), bytes->size(), error)) << error;
  ASSERT_EQ(bank.Entries().size(), 2u);
  const auto* zap = bank.FindEntry("zap");
  ASSERT_NE(zap, nullptr);
  EXPECT_FALSE(zap->loop);
  EXPECT_EQ(zap->sound->SampleRate, 16000);
  // 0.25 seconds at 16000 samples a second.
  EXPECT_EQ(zap->sound->Samples.size(), 4000u);
  // A square of the layer's amplitude (0.5) at the sound's gain (0.5).
  EXPECT_NEAR(*std::max_element(zap->sound->Samples.begin(), zap->sound->Samples.end()), 0.25f, 1e-3f);
  const auto* music = bank.FindEntry("music/test");
  ASSERT_NE(music, nullptr);
  // Sounds play once, music loops. Its two seconds at 8000 samples a second, half the rate of the
  // sounds, make the 16000 samples checked below.
  EXPECT_TRUE(music->loop);
  // Four half-beat steps at 60 a minute: two seconds.
  EXPECT_EQ(music->sound->Samples.size(), 16000u);
}

TEST_F(AudioSourcesTest, FaultsAreRefusedAtTheirFileAndLine) {
  struct Fault {
    // Which of the two sources the row breaks; the other is written unchanged.
    const char* file;
    const char* was;
    const char* now;
    const char* reason;
  };
  const Fault faults[] = {
      {"Music.xml", "A2 - . E3", "A2 - . H3", "no note 'H3'"},
      {"Music.xml", "A2 - . E3", "- A2 . E3", "a '-' holds no note"},
      {"Music.xml", "A2 - . E3", "A2 - .", "3 steps of notes for a loop of 4"},
      {"Music.xml", "A2 - . E3", "x - . E3", "a tone's track plays notes"},
      {"Sounds.xml", R"(value="Square")", R"(value="Wobble")", "no waveform 'Wobble'"},
      {"Sounds.xml", R"(<float name="From" value="400"/>)", R"(<float name="From" value="4"/>)", "'From' of 4"},
      {"Sounds.xml", R"(value="0 0 1 0")", R"(value="0 0 1")", "an envelope is"},
      {"Sounds.xml", R"(<float name="Gain" value="0.5"/>)", R"(<float name="Loud" value="0.5"/>)", "no sound field 'Loud'"},
  };
  for (const Fault& f : faults) {
    SCOPED_TRACE(f.now);
    std::string music = MUSIC, sounds = SOUNDS;
    // A reference, so the replacement below changes `music` or `sounds` itself, and both are then
    // written out.
    std::string& text = std::string(f.file) == "Music.xml" ? music : sounds;
    const size_t at = text.find(f.was);
    ASSERT_NE(at, std::string::npos);
    const int32_t line = 1 + int32_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(at), '\n'));
    text.replace(at, std::string(f.was).size(), f.now);
    std::filesystem::create_directories(mTemp.Root() / "audio");
    // Written directly, because Compile would already read the folder here, with the previous
    // row's Sounds.xml still in it and outside the try. Both files are written anew for each row,
    // so no earlier fault lingers.
    std::ofstream(mTemp.Root() / "audio" / "Music.xml", std::ios::binary | std::ios::trunc) << music;
    try {
      Compile("Sounds.xml", sounds);
      ADD_FAILURE() << "compiled";
    } catch (const Content::ContentError& e) {
      // With two files in the folder, this shows that the fault is laid to the one that holds it.
      EXPECT_EQ(e.File(), std::string("content/audio/") + f.file);
      EXPECT_EQ(e.Line(), line) << e.what();
      EXPECT_NE(e.Reason().find(f.reason), std::string::npos) << e.what();
    }
  }
}

}  // namespace
