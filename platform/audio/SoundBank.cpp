/*
 * Packs named mono clips into one byte block and unpacks them again. Write sorts the entries by
 * name, checks them against the limits and quantises the samples to 16 bits. Read walks the bytes
 * through a bounds-checked Cursor, applies the same limits and fills the bank only once the whole
 * block has passed. Both directions rely on the sorted, unique names: duplicates are found by
 * comparing neighbours, and lookups are binary searches over the order Read has verified.
 */
#include "platform/audio/SoundBank.h"

#include <algorithm>
#include <cmath>

namespace Platform::Audio {

namespace {

constexpr uint8_t MAGIC[4] = {'S', 'B', 'N', 'K'};
constexpr uint8_t LOOPS = 1;

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v & 0xff));
  out.push_back(uint8_t(v >> 8));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int32_t i = 0; i < 4; ++i) out.push_back(uint8_t((v >> (8 * i)) & 0xff));
}

// Reads little-endian values front to back over bytes it doesn't own, so the data must outlive it.
// A read that doesn't fit returns false and leaves both the position and the output untouched.
class Cursor {
 public:
  Cursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool Take(size_t n, const uint8_t*& at) {
    // mPos never passes mSize, so this subtraction can't wrap, whereas mPos + n could for a huge
    // n.
    if (mSize - mPos < n) return false;
    at = mData + mPos;
    mPos += n;
    return true;
  }
  bool U8(uint8_t& v) {
    const uint8_t* p = nullptr;
    if (!Take(1, p)) return false;
    v = p[0];
    return true;
  }
  bool U16(uint16_t& v) {
    const uint8_t* p = nullptr;
    if (!Take(2, p)) return false;
    v = uint16_t(p[0] | (p[1] << 8));
    return true;
  }
  bool U32(uint32_t& v) {
    const uint8_t* p = nullptr;
    if (!Take(4, p)) return false;
    // Each byte is widened before the shift; as a plain int, a top byte of 0x80 or more would
    // shift into the sign bit.
    v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    return true;
  }
  size_t Left() const { return mSize - mPos; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

bool RateOk(int64_t rate) { return rate >= SoundBank::MIN_RATE && rate <= SoundBank::MAX_RATE; }

// The rate must have passed RateOk first, since a negative one would turn into a huge limit here.
// At 48000 Hz the limit is 48000 * 120 = 5760000 samples, and even at 96000 Hz the count fits the
// u32 field.
bool LengthOk(uint64_t samples, int64_t rate) {
  return samples >= 1 && samples <= uint64_t(rate) * uint64_t(SoundBank::MAX_SECONDS);
}

}  // namespace

std::vector<uint8_t> SoundBank::Write(std::vector<Entry> entries, std::string& error) {
  // Sorting brings equal names together, so the loop below finds a duplicate by looking only at
  // the entry before.
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  if (entries.size() > MAX_SOUNDS) {
    error = std::to_string(entries.size()) + " sounds (at most " + std::to_string(MAX_SOUNDS) + ")";
    return {};
  }
  std::vector<uint8_t> out(MAGIC, MAGIC + 4);
  Put16(out, VERSION);
  Put16(out, uint16_t(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (e.name.empty() || e.name.size() > MAX_NAME) {
      error = "a sound name of " + std::to_string(e.name.size()) + " bytes";
      return {};
    }
    if (i > 0 && entries[i - 1].name == e.name) {
      error = "sound '" + e.name + "' twice";
      return {};
    }
    if (e.sound == nullptr || !RateOk(e.sound->SampleRate) || !LengthOk(e.sound->Samples.size(), e.sound->SampleRate)) {
      error = "sound '" + e.name + "' has no samples or a length or rate out of range";
      return {};
    }
    Put16(out, uint16_t(e.name.size()));
    out.insert(out.end(), e.name.begin(), e.name.end());
    Put32(out, uint32_t(e.sound->SampleRate));
    out.push_back(e.loop ? LOOPS : 0);
    Put32(out, uint32_t(e.sound->Samples.size()));
    for (float s : e.sound->Samples) {
      // NaN and both infinities become silence, as lround has no defined result for them; only
      // finite values are clamped.
      const float c = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
      // Full scale is 32767 on both sides, so -1 is stored as -32767 and -32768 is never written.
      // A sample of 0.5 gives 16383.5, which rounds away from zero to 16384.
      Put16(out, uint16_t(int16_t(std::lround(c * 32767.0f))));
    }
  }
  return out;
}

bool SoundBank::Read(const uint8_t* data, size_t size, std::string& error) {
  // The old entries go first, so every failing return below leaves the bank empty.
  mEntries.clear();
  if (data == nullptr) size = 0;
  Cursor in(data, size);
  const uint8_t* magic = nullptr;
  uint16_t version = 0, count = 0;
  if (!in.Take(4, magic) || !std::equal(magic, magic + 4, MAGIC)) {
    error = "no sound bank";
    return false;
  }
  // A block cut before this field leaves version at 0, which the message then reports.
  if (!in.U16(version) || version != VERSION) {
    error = "a sound bank of version " + std::to_string(version) + " (this client reads " + std::to_string(VERSION) + ")";
    return false;
  }
  if (!in.U16(count) || count > MAX_SOUNDS) {
    error = "a sound bank of " + std::to_string(count) + " sounds (at most " + std::to_string(MAX_SOUNDS) + ")";
    return false;
  }
  std::vector<Entry> entries;
  entries.reserve(count);
  for (uint16_t i = 0; i < count; ++i) {
    uint16_t nameLength = 0;
    const uint8_t* name = nullptr;
    uint32_t rate = 0, samples = 0;
    uint8_t flags = 0;
    const uint8_t* pcm = nullptr;
    if (!in.U16(nameLength) || nameLength == 0 || nameLength > MAX_NAME || !in.Take(nameLength, name)) {
      error = "sound " + std::to_string(i) + ": a cut or bad name";
      return false;
    }
    Entry e;
    e.name.assign(reinterpret_cast<const char*>(name), nameLength);
    // Strictly ascending order rejects a repeated name as well as a misplaced one, and FindEntry's
    // binary search depends on it.
    if (!entries.empty() && !(entries.back().name < e.name)) {
      error = "sound '" + e.name + "': names out of order or twice";
      return false;
    }
    if (!in.U32(rate) || !RateOk(rate)) {
      error = "sound '" + e.name + "': a sample rate of " + std::to_string(rate);
      return false;
    }
    if (!in.U8(flags) || (flags & ~LOOPS) != 0) {
      error = "sound '" + e.name + "': unknown flags";
      return false;
    }
    if (!in.U32(samples) || !LengthOk(samples, rate)) {
      error = "sound '" + e.name + "': " + std::to_string(samples) + " samples";
      return false;
    }
    // The size is checked before the buffer is allocated, so a false count can't ask for more
    // memory than the data backs. Dividing what is left avoids overflow in samples * 2: with 7
    // bytes left, 7 / 2 = 3 rejects a count of 4.
    if (in.Left() / 2 < samples || !in.Take(size_t(samples) * 2, pcm)) {
      error = "sound '" + e.name + "': its samples are cut";
      return false;
    }
    auto buffer = std::make_shared<SoundBuffer>();
    buffer->SampleRate = int32_t(rate);
    buffer->Samples.resize(samples);
    for (uint32_t s = 0; s < samples; ++s) {
      const int16_t v = int16_t(uint16_t(pcm[2 * s] | (pcm[2 * s + 1] << 8)));
      // -32768 is a valid 16-bit value but would give slightly less than -1, so it is raised to
      // -1.
      buffer->Samples[s] = std::max(-1.0f, float(v) / 32767.0f);
    }
    e.loop = (flags & LOOPS) != 0;
    e.sound = std::move(buffer);
    entries.push_back(std::move(e));
  }
  if (in.Left() != 0) {
    error = std::to_string(in.Left()) + " bytes after the last sound";
    return false;
  }
  mEntries = std::move(entries);
  return true;
}

// The search gives the first entry not less than `name`, which may be a different, later name,
// hence the equality test. The pointer refers into mEntries and goes stale at the next Read, while
// the sound handed out by Find stays alive through its own reference.
const SoundBank::Entry* SoundBank::FindEntry(std::string_view name) const {
  auto it = std::lower_bound(mEntries.begin(), mEntries.end(), name,
                             [](const Entry& e, std::string_view n) { return e.name < n; });
  return it != mEntries.end() && it->name == name ? &*it : nullptr;
}

std::shared_ptr<const SoundBuffer> SoundBank::Find(std::string_view name) const {
  const Entry* e = FindEntry(name);
  return e != nullptr ? e->sound : nullptr;
}

}  // namespace Platform::Audio
