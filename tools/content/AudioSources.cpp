/*
 * Turns sound and music sources into one bank: a source tree is read into recipes, each recipe is
 * rendered to samples, and the samples are gathered as bank entries. Compile walks the files and
 * hands each root to Sounds or Music, which append to one shared list, so the bank is written once
 * after the last file. The Context travels through all of it: its file and record are set before
 * the reads they describe, because a fault takes its place in the source from them. Context::Fail
 * does not return, which is why the code after a check can rely on it.
 */
#include "tools/content/AudioSources.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>

#include "platform/audio/SoundBank.h"
#include "tools/audio/SoundRecipes.h"
#include "tools/content/SourceTree.h"

namespace Tools::Content {

// Named: the layer compiles its sources in batches, whose anonymous
// helpers would meet.
namespace AudioSourceParts {

using Audio::MusicRecipe;
using Audio::MusicTrack;
using Audio::SoundLayer;
using Audio::SoundRecipe;
using Platform::Audio::SoundBank;
using Platform::Audio::SoundBuffer;

constexpr int32_t DEFAULT_RATE = 32000;

// Both bounds are accepted. The range is tested on the double, before the narrowing to float, so a
// value just outside is not rounded onto the bound and let through.
float Real(const SourceNode& node, float low, float high, Context& c) {
  const double v = ReadReal(node, c);
  // Negated on purpose: a NaN compares false with both bounds and so is refused too, where a plain
  // "v < low || v > high" would let it pass.
  if (!(v >= double(low) && v <= double(high))) {
    c.Fail(node, "'" + std::string(node.Name()) + "' of " + *node.value + " (from " + std::to_string(low) + " to " +
                     std::to_string(high) + ")");
  }
  return float(v);
}

Platform::Audio::Waveform ReadWave(const SourceNode& node, Context& c) {
  const std::string& w = ValueText(node, c);
  if (w == "Sine") return Platform::Audio::Waveform::Sine;
  if (w == "Square") return Platform::Audio::Waveform::Square;
  if (w == "Triangle") return Platform::Audio::Waveform::Triangle;
  if (w == "Saw") return Platform::Audio::Waveform::Saw;
  c.Fail(node, "no waveform '" + w + "' (Sine, Square, Triangle, Saw)");
}

// The layer fields of a folder; `other` names the fields its owner reads
// itself (skipped here).
SoundLayer ReadLayer(const SourceNode& folder, const std::set<std::string, std::less<>>& other, bool ratios,
                     Context& c) {
  // Fields may come in any order and a repeated one overwrites the one before. Defaults that
  // depend on another field therefore wait until the loop has seen them all, and the flags record
  // what was given.
  SoundLayer l;
  // As ratios both ends start at 1, so a track that gives neither "From" nor "To" plays its notes
  // at their own pitch.
  if (ratios) l.from = l.to = 1.0f;
  bool kind = false, toGiven = false, lowToGiven = false;
  for (const SourceNode& item : folder.children) {
    const std::string_view f = item.Name();
    // Skipped ahead of the folder check and the unknown-field fault, so a track's "Notes" is
    // neither refused nor read as part of its instrument.
    if (other.count(f) != 0) continue;
    if (item.IsFolder()) c.Fail(item, "no folder '" + std::string(f) + "' in a layer");
    if (f == "Kind") {
      const std::string& k = ValueText(item, c);
      if (k == "Tone") {
        l.kind = SoundLayer::Kind::Tone;
      } else if (k == "Noise") {
        l.kind = SoundLayer::Kind::Noise;
      } else {
        c.Fail(item, "no layer kind '" + k + "' (Tone, Noise)");
      }
      kind = true;
    } else if (f == "Wave") {
      l.wave = ReadWave(item, c);
    } else if (f == "From") {
      // The range follows the unit: a ratio of the note's pitch runs from 0.01 to 16, a pitch in
      // Hz from 10 to 20000.
      l.from = ratios ? Real(item, 0.01f, 16.0f, c) : Real(item, 10.0f, 20000.0f, c);
    } else if (f == "To") {
      l.to = ratios ? Real(item, 0.01f, 16.0f, c) : Real(item, 10.0f, 20000.0f, c);
      toGiven = true;
    } else if (f == "Vibrato") {
      l.vibrato = Real(item, 0.0f, 12.0f, c);
    } else if (f == "VibratoRate") {
      l.vibratoRate = Real(item, 0.1f, 40.0f, c);
    } else if (f == "LowPass") {
      l.lowFrom = Real(item, 20.0f, 20000.0f, c);
    } else if (f == "LowPassTo") {
      l.lowTo = Real(item, 20.0f, 20000.0f, c);
      lowToGiven = true;
    } else if (f == "HighPass") {
      l.highPass = Real(item, 20.0f, 20000.0f, c);
    } else if (f == "Seed") {
      l.seed = uint32_t(ReadInteger(item, 1, 0x7fffffff, c));
    } else if (f == "Amplitude") {
      l.amplitude = Real(item, 0.0f, 1.0f, c);
    } else if (f == "Envelope") {
      const std::vector<std::string> words = Words(ValueText(item, c));
      if (words.size() != 4) c.Fail(item, "an envelope is 'attack decay sustain release'");
      float v[4];
      // The third word is the sustain's level and stops at 1; the other three are times of up to
      // 10 seconds. "0.01 0.2 0.6 0.3" passes, "0.01 0.2 2 0.3" is refused for its 2.
      for (size_t i = 0; i < 4; ++i) v[i] = Real(WordNode(item, words[i]), 0.0f, i == 2 ? 1.0f : 10.0f, c);
      l.envelope = Platform::Audio::Envelope{v[0], v[1], v[2], v[3]};
    } else if (f == "Start") {
      l.start = Real(item, 0.0f, 10.0f, c);
    } else if (f == "Length") {
      l.length = Real(item, 0.0f, 10.0f, c);
    } else {
      c.Fail(item, "no layer field '" + std::string(f) + "'");
    }
  }
  if (!kind) c.Fail(folder, "a layer needs its Kind");
  // Without a "To" the pitch stays put: "From" 440 alone gives 440 to 440. The low-pass cut-off
  // below follows the same rule.
  if (!toGiven) l.to = l.from;
  if (!lowToGiven) l.lowTo = l.lowFrom;
  return l;
}

int32_t ReadRate(const SourceNode& root, Context& c) {
  const SourceNode* r = root.Child("SampleRate");
  return r != nullptr ? int32_t(ReadInteger(*r, 8000, 48000, c)) : DEFAULT_RATE;
}

// Takes the samples over by move, so a long loop is not copied on its way into the bank.
std::shared_ptr<const SoundBuffer> Buffer(std::vector<float> samples, int32_t rate) {
  auto b = std::make_shared<SoundBuffer>();
  b->SampleRate = rate;
  b->Samples = std::move(samples);
  return b;
}

// The rate is read once and serves each sound of this source; another source may use another.
void Sounds(const SourceNode& root, std::vector<SoundBank::Entry>& out, Context& c) {
  const int32_t rate = ReadRate(root, c);
  for (const SourceNode& item : root.children) {
    if (item.Name() == "SampleRate") continue;
    // Set before the check below, so that even an entry refused for not being a folder is reported
    // under its own name.
    c.record = std::string(item.Name());
    if (!item.IsFolder() || item.Name().empty()) c.Fail(item, "a sound is a folder named by its sound");
    SoundRecipe r;
    r.name = c.record;
    bool seconds = false;
    for (const SourceNode& f : item.children) {
      if (f.Name() == "Seconds" && !f.IsFolder()) {
        r.seconds = Real(f, 0.01f, 10.0f, c);
        seconds = true;
      } else if (f.Name() == "Gain" && !f.IsFolder()) {
        r.gain = Real(f, 0.0f, 4.0f, c);
      } else if (f.IsFolder()) {
        // A folder is a layer whatever its name, and the layers keep the order of the source.
        // Nothing is passed as read elsewhere, and pitches are in Hz.
        r.layers.push_back(ReadLayer(f, {}, false, c));
      } else {
        c.Fail(f, "no sound field '" + std::string(f.Name()) + "'");
      }
    }
    if (!seconds) c.Fail(item, "a sound needs its Seconds");
    if (r.layers.empty()) c.Fail(item, "a sound without layers");
    out.push_back(SoundBank::Entry{r.name, false, Buffer(Audio::Render(r, rate), rate)});
  }
}

// Goes over a loop's items twice: first the plain fields, then the tracks. A track's notes are
// counted against "Steps", which may stand below the track in the source.
void Music(const SourceNode& root, std::vector<SoundBank::Entry>& out, Context& c) {
  const int32_t rate = ReadRate(root, c);
  for (const SourceNode& item : root.children) {
    if (item.Name() == "SampleRate") continue;
    c.record = std::string(item.Name());
    if (!item.IsFolder() || item.Name().empty()) c.Fail(item, "a music loop is a folder named by its sound");
    MusicRecipe m;
    m.name = c.record;
    for (const SourceNode& f : item.children) {
      const std::string_view n = f.Name();
      if (n == "Tempo" && !f.IsFolder()) {
        m.tempo = Real(f, 30.0f, 300.0f, c);
      } else if (n == "StepBeats" && !f.IsFolder()) {
        m.stepBeats = Real(f, 0.0625f, 4.0f, c);
      } else if (n == "Steps" && !f.IsFolder()) {
        m.steps = int32_t(ReadInteger(f, 1, 1024, c));
      } else if (n == "Gain" && !f.IsFolder()) {
        m.gain = Real(f, 0.0f, 4.0f, c);
      } else if (!f.IsFolder()) {
        c.Fail(f, "no music field '" + std::string(n) + "'");
      }
    }
    // Tested before a track is read or a sample rendered. For scale, 64 steps of a quarter beat at
    // 120 beats a minute last 8 seconds.
    if (m.Seconds() > float(SoundBank::MAX_SECONDS)) c.Fail(item, "a loop longer than " + std::to_string(SoundBank::MAX_SECONDS) + " seconds");
    for (const SourceNode& f : item.children) {
      if (!f.IsFolder()) continue;
      MusicTrack t;
      t.name = std::string(f.Name());
      t.instrument = ReadLayer(f, {"Notes"}, true, c);
      const SourceNode* notes = f.Child("Notes");
      if (notes == nullptr) c.Fail(f, "a track needs its Notes");
      const std::vector<std::string> words = Words(ValueText(*notes, c));
      // One word per step, rests and holds included, so that the tracks of a loop stay in step
      // with each other.
      if (words.size() != size_t(m.steps)) {
        c.Fail(*notes, std::to_string(words.size()) + " steps of notes for a loop of " + std::to_string(m.steps));
      }
      // Index of the note a '-' would lengthen, or -1 when none sounds. "A2 - - . C3" ends with
      // holds 3 1 1 1 1 and pitches only at the first and last step.
      int32_t last = -1;
      for (const std::string& w : words) {
        float hz = 0.0f;
        if (w == ".") {
          last = -1;
        } else if (w == "-") {
          // Reached by a '-' at the very start or after a rest, where there is no note to go on.
          if (last < 0) c.Fail(*notes, "a '-' holds no note");
          ++t.holds[size_t(last)];
        } else if (w == "x") {
          if (t.instrument.kind == SoundLayer::Kind::Tone) c.Fail(*notes, "a tone's track plays notes, not 'x'");
          // A hit has no pitch of its own; a value above 0 tells it from the 0 that rests and
          // holds store.
          hz = 1.0f;
          // The size before the push below is the index this step is about to get.
          last = int32_t(t.notes.size());
        } else {
          hz = Audio::NoteFrequency(w);
          if (!(hz > 0.0f)) c.Fail(*notes, "no note '" + w + "'");
          last = int32_t(t.notes.size());
        }
        // Pushed for a rest and a hold as well, so both lists end with exactly one entry per step.
        t.notes.push_back(hz);
        t.holds.push_back(1);
      }
      m.tracks.push_back(std::move(t));
    }
    if (m.tracks.empty()) c.Fail(item, "a music loop without tracks");
    out.push_back(SoundBank::Entry{m.name, true, Buffer(Audio::Render(m, rate), rate)});
  }
}

}  // namespace AudioSourceParts

// No audio folder gives nothing, which the caller takes as no bank to write. Otherwise the result
// holds bytes, since an empty bank is refused below.
std::optional<std::vector<uint8_t>> AudioSources::Compile(const std::string& sourceDir, Context& c) {
  namespace fs = std::filesystem;
  const std::optional<std::vector<fs::path>> files = SourceTree::XmlFiles(fs::path(sourceDir) / "audio");
  if (!files) return std::nullopt;
  std::vector<Platform::Audio::SoundBank::Entry> entries;
  for (const fs::path& path : *files) {
    c.file = "content/audio/" + path.filename().string();
    c.record = path.stem().string();
    const SourceNode root = SourceTree::Read(path.string(), c.file);
    if (root.Name() == "Sounds") {
      AudioSourceParts::Sounds(root, entries, c);
    } else if (root.Name() == "Music") {
      AudioSourceParts::Music(root, entries, c);
    } else {
      c.Fail(root, "an audio source is a 'Sounds' or 'Music' folder, not '" + std::string(root.Name()) + "'");
    }
  }
  // The bank is made from the entries of all files together, so a fault in writing it is reported
  // against the folder and not against the file read last.
  c.file = "content/audio";
  c.record = "bank";
  std::string error;
  std::vector<uint8_t> bytes = Platform::Audio::SoundBank::Write(std::move(entries), error);
  // Empty bytes are the writer's sign of failure, with the reason in `error`. The blank node
  // stands in because no source line is to blame.
  if (bytes.empty()) {
    SourceNode none;
    c.Fail(none, error);
  }
  return bytes;
}

}  // namespace Tools::Content
