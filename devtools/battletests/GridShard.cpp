/*
 * Carries the results of one slice of a battle grid from the run that played it to a merged
 * report. GridShardOf collects the slice, EncodeGridShard turns it into checksummed bytes,
 * DecodeGridShard checks and reads them back, MergeGridShards joins a complete set and
 * ComposeGridText writes the result as text. All of it rests on one numbering: shard K of N holds
 * the grid battles K, K+N, K+2N and so on, in that order. Functions that can fail return false and
 * put the reason in an error string; the decoder's reasons are worded to follow a file's name.
 */
#include "devtools/battletests/GridShard.h"

#include <algorithm>
#include <cstring>

#include "core/MD5Helper.h"
#include "devtools/battletests/AsyncTestSettings.h"

namespace Devtools::BattleTests {

namespace {

// Eight characters with no terminating zero, so sizeof gives exactly the bytes written and
// compared.
constexpr char SHARD_MAGIC[8] = {'G', 'R', 'I', 'D', 'S', 'H', 'R', 'D'};
// Magic, version and length.
constexpr size_t SHARD_HEAD_BYTES = 8 + 2 + 8;
// The digest is stored as text. The encoder counts this many bytes in the length field but appends
// the digest string whole, so the string must be exactly this long.
constexpr size_t SHARD_DIGEST_BYTES = 32;
// Bits of the flags byte. The won bit is valid only together with the played bit, which leaves 0,
// 1 and 3 as the values the decoder takes.
constexpr uint8_t BATTLE_PLAYED = 1;
constexpr uint8_t BATTLE_WON = 2;

// Builds the shard's bytes by appending. Integers go out low byte first through shifts, so the
// result doesn't depend on the byte order of the machine.
class ShardWriter {
 public:
  void Bytes(const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    mOut.insert(mOut.end(), p, p + size);
  }
  void U8(uint8_t v) { mOut.push_back(v); }
  void U16(uint16_t v) { Unsigned(v, 2); }
  void U32(uint32_t v) { Unsigned(v, 4); }
  void U64(uint64_t v) { Unsigned(v, 8); }
  // The cast to unsigned keeps the bit pattern, so -1 is written as four 0xFF bytes and the
  // reader's opposite cast gives -1 again.
  void I32(int32_t v) { U32(uint32_t(v)); }
  void I64(int64_t v) { U64(uint64_t(v)); }
  // Length first, then the raw characters, so a text may hold line breaks or zero bytes. "ab"
  // takes six bytes: 2, 0, 0, 0, 'a', 'b'.
  void Text(const std::string& text) {
    U32(uint32_t(text.size()));
    Bytes(text.data(), text.size());
  }
  std::vector<uint8_t>& Out() { return mOut; }

 private:
  // For example, 0x0102 written in two bytes gives 0x02, then 0x01.
  void Unsigned(uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) mOut.push_back(uint8_t(v >> (8 * i)));
  }
  std::vector<uint8_t> mOut;
};

// Reads within `bytes`; the first read past the end sets Failed and every
// later read gives zeros.
class ShardReader {
 public:
  explicit ShardReader(std::span<const uint8_t> bytes) : mBytes(bytes) {}
  bool Failed() const { return mFailed; }
  // Zero after a failure, so the decoder's checks of a count against the bytes left refuse any
  // nonzero count then too. mAt moves only after a bounds check, so the subtraction can't wrap.
  size_t Left() const { return mFailed ? 0 : mBytes.size() - mAt; }
  uint8_t U8() { return uint8_t(Unsigned(1)); }
  uint16_t U16() { return uint16_t(Unsigned(2)); }
  uint32_t U32() { return uint32_t(Unsigned(4)); }
  uint64_t U64() { return Unsigned(8); }
  int32_t I32() { return int32_t(U32()); }
  int64_t I64() { return int64_t(U64()); }
  std::string Text() {
    const uint32_t size = U32();
    // The length is compared with the bytes left before the string is built, so a damaged length
    // can't ask for a huge allocation.
    if (mFailed || size > Left()) {
      mFailed = true;
      return {};
    }
    std::string text(reinterpret_cast<const char*>(mBytes.data() + mAt), size);
    mAt += size;
    return text;
  }

 private:
  uint64_t Unsigned(int bytes) {
    if (mFailed || Left() < size_t(bytes)) {
      mFailed = true;
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v |= uint64_t(mBytes[mAt + size_t(i)]) << (8 * i);
    mAt += size_t(bytes);
    return v;
  }
  std::span<const uint8_t> mBytes;
  size_t mAt = 0;
  bool mFailed = false;
};

std::string Digest(std::span<const uint8_t> bytes) { return Shared::MD5Helper::GetMd5Hash(bytes); }

std::string SeedsText(const GridDefinition& d) {
  return std::to_string(d.SeedFirst) + "-" + std::to_string(d.SeedLast);
}

std::string ShardName(int64_t index, int32_t count) { return std::to_string(index) + "/" + std::to_string(count); }

// "'a' and 'b'" style lists of at most ten shard numbers.
std::string ShardList(const std::vector<int32_t>& shards, int32_t count) {
  std::string text;
  const size_t shown = std::min<size_t>(shards.size(), 10);
  for (size_t i = 0; i < shown; ++i) {
    // " and " comes before the last name only if nothing is left off. Three shards of 5 read "0/5,
    // 1/5 and 4/5"; with twelve, ten names are joined by commas and " and 2 more" follows.
    if (i > 0) text += i + 1 == shown && shown == shards.size() ? " and " : ", ";
    text += ShardName(shards[i], count);
  }
  if (shards.size() > shown) text += " and " + std::to_string(shards.size() - shown) + " more";
  return text;
}

// Takes digits only: no sign, blank or empty text. Ten digits can't overflow the 64-bit value but
// may exceed 32 bits, so the caller must check the range before narrowing. After a failure the
// value may be partly filled.
bool ParseWhole(const std::string& text, int64_t& value) {
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

}  // namespace

// Returns the first difference found, or an empty string for equal grids. The other grid's value
// is named first and this one's second, which is why the merge calls it on the first shard and
// passes the shard under test.
std::string GridDefinition::Difference(const GridDefinition& other) const {
  auto kindName = [](Kind kind) { return std::string(kind == Kind::Balance ? "a balance list" : "an async test"); };
  if (What != other.What) return kindName(other.What) + " against " + kindName(What);
  if (Name != other.Name) return "name '" + other.Name + "' against '" + Name + "'";
  if (InputDigest != other.InputDigest) {
    return "the text of '" + Name + "' (MD5 " + other.InputDigest + " against " + InputDigest + ")";
  }
  if (SeedFirst != other.SeedFirst || SeedLast != other.SeedLast) {
    return "seeds " + SeedsText(other) + " against " + SeedsText(*this);
  }
  if (TimeLimitMs != other.TimeLimitMs) {
    return "time limit " + std::to_string(other.TimeLimitMs) + " ms against " + std::to_string(TimeLimitMs) + " ms";
  }
  if (ClockTicks != other.ClockTicks) {
    return "clock " + std::to_string(other.ClockTicks) + " ticks against " + std::to_string(ClockTicks);
  }
  if (RowsHead != other.RowsHead) return "the rows' head";
  // Settled before the loop, which indexes both label lists with the same c.
  if (Labels.size() != other.Labels.size()) {
    return std::to_string(other.Labels.size()) + " combinations against " + std::to_string(Labels.size());
  }
  for (size_t c = 0; c < Labels.size(); ++c) {
    if (Labels[c] != other.Labels[c]) {
      return "combination " + std::to_string(c) + " '" + other.Labels[c] + "' against '" + Labels[c] + "'";
    }
  }
  return {};
}

// Counts the indices shard, shard + count, shard + 2 * count and so on that lie below battles, by
// a division rounded up. Ten battles in three shards give 4, 3 and 3: (10 - 0 + 2) / 3, (10 - 1 +
// 2) / 3 and (10 - 2 + 2) / 3. A shard whose number isn't below the number of battles is valid and
// holds none.
int64_t GridShard::BattlesOf(int64_t battles, int32_t shard, int32_t count) {
  if (count <= 0 || shard < 0 || shard >= count || battles <= shard) return 0;
  return (battles - shard + count - 1) / count;
}

GridShard GridShardOf(GridDefinition definition, std::string fingerprint, int32_t index, int32_t count,
                      const std::vector<GridBattle>& battles, const std::vector<GridBattleResult>& results) {
  GridShard shard;
  shard.Definition = std::move(definition);
  shard.ContentFingerprint = std::move(fingerprint);
  shard.Index = index;
  shard.Count = count;
  shard.Statistics.resize(shard.Definition.Labels.size());
  // Set for every combination, so one without a battle in this shard still has a numbered, empty
  // entry.
  for (size_t c = 0; c < shard.Statistics.size(); ++c) shard.Statistics[c].Combination = int32_t(c);
  // The two lists run in parallel, result i belonging to battle i, and the shorter one ends the
  // loop. The battles must come in the shard's own order, since the decoder insists on Index + i *
  // Count at position i.
  for (size_t i = 0; i < battles.size() && i < results.size(); ++i) {
    const GridBattleResult& result = results[i];
    GridShardBattle battle;
    battle.Index = battles[i].Index;
    battle.Played = result.Played;
    // An unplayed battle is stored with no win and a zero duration, and a played one has its
    // duration clamped; the decoder refuses anything else.
    battle.Win = result.Played && result.Win;
    battle.DurationMs =
        result.Played ? std::clamp<int64_t>(result.DurationMs, 0, CombinationStatistics::MAX_DURATION_MS) : 0;
    // One field serves both outcomes: the row of a played battle or the reason an unplayed one
    // failed. Played tells which, and ComposeGridText sorts the texts by it.
    battle.Text = result.Played ? result.Row : result.Failure;
    const size_t c = size_t(battles[i].Combination);
    // The cast turns a negative combination into a huge number, so this one test covers both ends.
    // A battle outside the labels stays in the list but is counted in no statistics.
    if (c < shard.Statistics.size()) {
      if (battle.Played) {
        shard.Statistics[c].Add(battle.Win, battle.DurationMs);
      } else {
        shard.Statistics[c].AddFailed();
      }
    }
    shard.Battles.push_back(std::move(battle));
  }
  return shard;
}

// --- Bytes ------------------------------------------------------------------

std::vector<uint8_t> EncodeGridShard(const GridShard& shard) {
  // DecodeGridShard reads these fields in the same order and widths, with no names or tags between
  // them, so a change to the layout has to be made in both functions.
  ShardWriter w;
  w.Bytes(SHARD_MAGIC, sizeof SHARD_MAGIC);
  w.U16(GridShard::VERSION);
  // The length, filled in at the end.
  w.U64(0);
  const GridDefinition& d = shard.Definition;
  w.U8(uint8_t(d.What));
  w.Text(d.Name);
  w.Text(d.InputDigest);
  w.I32(d.SeedFirst);
  w.I32(d.SeedLast);
  w.I64(d.TimeLimitMs);
  w.I64(d.ClockTicks);
  w.Text(d.RowsHead);
  w.U32(uint32_t(d.Labels.size()));
  for (const std::string& label : d.Labels) w.Text(label);
  w.Text(shard.ContentFingerprint);
  w.I32(shard.Index);
  w.I32(shard.Count);
  // No count is written, as the decoder reads one record per label; Statistics must therefore be
  // as long as Labels. The combination number is left out too, being the record's position. Three
  // 4-byte counts and four 8-byte durations make 44 bytes.
  for (const CombinationStatistics& s : shard.Statistics) {
    w.I32(s.Battles);
    w.I32(s.Failed);
    w.I32(s.Wins);
    w.I64(s.DurationSumMs);
    w.U64(s.DurationSquaresMs);
    w.I64(s.DurationMinMs);
    w.I64(s.DurationMaxMs);
  }
  w.U32(uint32_t(shard.Battles.size()));
  for (const GridShardBattle& b : shard.Battles) {
    w.I32(b.Index);
    // With the 4-byte index, this flags byte, the 8-byte duration and the text's 4-byte length, a
    // battle with an empty text takes 17 bytes.
    w.U8(uint8_t((b.Played ? BATTLE_PLAYED : 0) | (b.Win ? BATTLE_WON : 0)));
    w.I64(b.DurationMs);
    w.Text(b.Text);
  }
  std::vector<uint8_t>& out = w.Out();
  // The length is that of the whole file, including the digest not yet appended: 1000 bytes so far
  // are recorded as 1032.
  const uint64_t length = out.size() + SHARD_DIGEST_BYTES;
  // Offset 10 is just past the 8 magic bytes and the 2 version bytes. The length must be in place
  // before the digest is taken, because the digest covers it.
  for (int i = 0; i < 8; ++i) out[10 + size_t(i)] = uint8_t(length >> (8 * i));
  const std::string digest = Digest(out);
  out.insert(out.end(), digest.begin(), digest.end());
  return out;
}

// Checks go from the outside in: magic, version, length, checksum, then the contents, so the error
// names the first layer that doesn't fit. The shard is cleared at the start and filled along the
// way, so after a false return it may be half read and must not be used.
bool DecodeGridShard(std::span<const uint8_t> bytes, GridShard& shard, std::string& error) {
  shard = GridShard();
  if (bytes.size() < sizeof SHARD_MAGIC || std::memcmp(bytes.data(), SHARD_MAGIC, sizeof SHARD_MAGIC) != 0) {
    error = "is not a grid shard file";
    return false;
  }
  if (bytes.size() < SHARD_HEAD_BYTES) {
    error = "is cut short: " + std::to_string(bytes.size()) + " bytes, not even its head";
    return false;
  }
  ShardReader head(bytes.subspan(sizeof SHARD_MAGIC));
  const uint16_t version = head.U16();
  // Tested before anything further is read, since the rest of the layout is known only for this
  // version.
  if (version != GridShard::VERSION) {
    error = "is of version " + std::to_string(version) + "; this client reads version " +
            std::to_string(GridShard::VERSION);
    return false;
  }
  const uint64_t length = head.U64();
  if (length > bytes.size()) {
    error = "is cut short: " + std::to_string(bytes.size()) + " of its " + std::to_string(length) + " bytes";
    return false;
  }
  // With the test above, this leaves only files whose recorded length equals their size; the
  // arithmetic below relies on that.
  if (length < bytes.size()) {
    error = "has " + std::to_string(bytes.size() - length) + " bytes past its end";
    return false;
  }
  // Head and digest take 18 + 32 = 50 bytes. From here on, cutting the digest off the end and the
  // head off the front stays within the span.
  if (length < SHARD_HEAD_BYTES + SHARD_DIGEST_BYTES) {
    error = "is damaged: its length " + std::to_string(length) + " leaves no room for its contents";
    return false;
  }
  const std::span<const uint8_t> body = bytes.first(bytes.size() - SHARD_DIGEST_BYTES);
  const std::string stored(reinterpret_cast<const char*>(bytes.data() + body.size()), SHARD_DIGEST_BYTES);
  // Covers head and contents alike. A match says only that the bytes are as they were written, so
  // the values themselves are still checked below.
  if (Digest(body) != stored) {
    error = "is damaged: its checksum does not match its bytes";
    return false;
  }

  // Returns false so that a failed check can set the error and leave the function in one
  // statement.
  auto damaged = [&error](const std::string& why) {
    error = "is damaged: " + why;
    return false;
  };
  ShardReader r(body.subspan(SHARD_HEAD_BYTES));
  GridDefinition& d = shard.Definition;
  const uint8_t kind = r.U8();
  // Checked as a number before the cast to the enum, with Balance taken as the highest kind.
  if (kind > uint8_t(GridDefinition::Kind::Balance)) return damaged("grid kind " + std::to_string(kind));
  d.What = GridDefinition::Kind(kind);
  d.Name = r.Text();
  d.InputDigest = r.Text();
  d.SeedFirst = r.I32();
  d.SeedLast = r.I32();
  d.TimeLimitMs = r.I64();
  d.ClockTicks = r.I64();
  d.RowsHead = r.Text();
  // The count is held against the bytes left before it sizes anything: 1000 labels need at least
  // 4000 more bytes. A wrong count thus ends in an error and not in a huge reserve.
  const uint32_t combinations = r.U32();
  // Each label takes at least its four length bytes.
  if (r.Failed() || combinations > r.Left() / 4) return damaged("its definition is cut");
  d.Labels.reserve(combinations);
  for (uint32_t c = 0; c < combinations && !r.Failed(); ++c) d.Labels.push_back(r.Text());
  shard.ContentFingerprint = r.Text();
  shard.Index = r.I32();
  shard.Count = r.I32();
  // One test is enough for all the reads above, because a failed reader stays failed and returns
  // zeros or empty texts.
  if (r.Failed()) return damaged("its definition is cut");
  // Has to come before the counts derived from the seeds are used; the number of seeds is a
  // divisor further down.
  if (d.SeedFirst > d.SeedLast) {
    return damaged("its seeds run from " + std::to_string(d.SeedFirst) + " down to " + std::to_string(d.SeedLast));
  }
  if (d.Battles() > AsyncTestSettings::MAX_BATTLES) {
    return damaged(std::to_string(d.Battles()) + " battles, more than " + std::to_string(AsyncTestSettings::MAX_BATTLES));
  }
  if (shard.Count < 1 || shard.Count > GridShard::MAX_SHARDS || shard.Index < 0 || shard.Index >= shard.Count) {
    return damaged("shard " + std::to_string(shard.Index) + "/" + std::to_string(shard.Count));
  }
  // Each combination's statistics take 44 bytes.
  if (combinations > r.Left() / 44) return damaged("its statistics are cut");
  shard.Statistics.resize(combinations);
  for (uint32_t c = 0; c < combinations; ++c) {
    CombinationStatistics& s = shard.Statistics[c];
    s.Combination = int32_t(c);
    s.Battles = r.I32();
    s.Failed = r.I32();
    s.Wins = r.I32();
    s.DurationSumMs = r.I64();
    s.DurationSquaresMs = r.U64();
    s.DurationMinMs = r.I64();
    s.DurationMaxMs = r.I64();
  }
  const uint32_t count = r.U32();
  // The number of battles follows from the grid and the shard number, so the stored count has to
  // equal it and can't be chosen freely.
  const int64_t expected = GridShard::BattlesOf(d.Battles(), shard.Index, shard.Count);
  if (r.Failed() || int64_t(count) != expected) {
    return damaged(std::to_string(count) + " battles where shard " + ShardName(shard.Index, shard.Count) + " of " +
                   std::to_string(d.Battles()) + " holds " + std::to_string(expected));
  }
  // Each battle takes at least 17 bytes.
  if (count > r.Left() / 17) return damaged("its battles are cut");
  shard.Battles.resize(count);
  // The statistics are added up again from the battles as they are read, then compared with the
  // stored ones at the end.
  std::vector<CombinationStatistics> recount(combinations);
  for (uint32_t c = 0; c < combinations; ++c) recount[c].Combination = int32_t(c);
  const int64_t seeds = d.Seeds();
  for (uint32_t i = 0; i < count; ++i) {
    GridShardBattle& b = shard.Battles[i];
    b.Index = r.I32();
    const uint8_t flags = r.U8();
    b.DurationMs = r.I64();
    b.Text = r.Text();
    if (r.Failed()) return damaged("battle " + std::to_string(i) + " is cut");
    // In shard 2 of 5, positions 0, 1 and 2 must hold grid battles 2, 7 and 12. This rules out
    // gaps, duplicates and a changed order, which lets the merge find a battle by position alone.
    const int64_t want = shard.Index + int64_t(i) * shard.Count;
    if (b.Index != want) {
      return damaged("its battle " + std::to_string(i) + " is grid battle " + std::to_string(b.Index) + ", not " +
                     std::to_string(want));
    }
    // Refuses unknown bits as well as a win without a played battle.
    if ((flags & ~(BATTLE_PLAYED | BATTLE_WON)) != 0 || ((flags & BATTLE_WON) != 0 && (flags & BATTLE_PLAYED) == 0)) {
      return damaged("battle " + std::to_string(b.Index) + " has flags " + std::to_string(flags));
    }
    b.Played = (flags & BATTLE_PLAYED) != 0;
    b.Win = (flags & BATTLE_WON) != 0;
    if (b.DurationMs < 0 || b.DurationMs > CombinationStatistics::MAX_DURATION_MS || (!b.Played && b.DurationMs != 0)) {
      return damaged("battle " + std::to_string(b.Index) + " lasts " + std::to_string(b.DurationMs) + " ms");
    }
    // The grid runs through all seeds of one combination before the next: with 10 seeds, battle 23
    // belongs to combination 2.
    CombinationStatistics& s = recount[size_t(b.Index / seeds)];
    if (b.Played) {
      s.Add(b.Win, b.DurationMs);
    } else {
      s.AddFailed();
    }
  }
  if (r.Left() != 0) return damaged(std::to_string(r.Left()) + " bytes after its battles");
  for (uint32_t c = 0; c < combinations; ++c) {
    if (!recount[c].SameSums(shard.Statistics[c])) {
      return damaged("the statistics of combination " + std::to_string(c) + " are not those of its battles");
    }
  }
  return true;
}

// --- Merge ------------------------------------------------------------------

bool MergeGridShards(const std::vector<NamedGridShard>& shards, GridShard& merged, std::string& error) {
  // Starts empty and is filled only after every check has passed, so a failed merge leaves no
  // battles behind. The given order of the shards doesn't affect the merged battles, but the first
  // one is the yardstick for the others and is named in the errors.
  merged = GridShard();
  if (shards.empty()) {
    error = "no shard to merge";
    return false;
  }
  const NamedGridShard& first = shards.front();
  const int32_t count = first.Shard.Count;
  if (count < 1 || count > GridShard::MAX_SHARDS) {
    error = "the shard '" + first.Name + "' is one of " + std::to_string(count) + " shards";
    return false;
  }
  // The file each shard number came from (-1: none yet).
  std::vector<int32_t> from(size_t(count), -1);
  // The first shard goes through the loop as well: it trivially matches itself, but its index and
  // sizes need the same checks as the rest.
  for (size_t f = 0; f < shards.size(); ++f) {
    const NamedGridShard& named = shards[f];
    const GridShard& shard = named.Shard;
    const std::string difference = first.Shard.Definition.Difference(shard.Definition);
    if (!difference.empty()) {
      error = "the shard '" + named.Name + "' is of another grid than '" + first.Name + "' (" + difference + ")";
      return false;
    }
    if (shard.ContentFingerprint != first.Shard.ContentFingerprint) {
      error = "the shard '" + named.Name + "' was played on other content than '" + first.Name + "' (" +
              shard.ContentFingerprint + " against " + first.Shard.ContentFingerprint + ")";
      return false;
    }
    if (shard.Count != count) {
      error = "the shard '" + named.Name + "' is shard " + ShardName(shard.Index, shard.Count) + ", '" + first.Name +
              "' shard " + ShardName(first.Shard.Index, count) + ": a grid cut " + std::to_string(shard.Count) +
              " ways does not merge with one cut " + std::to_string(count) + " ways";
      return false;
    }
    // These sizes are what the copying below depends on, as it indexes Battles by position without
    // looking again. They are tested here because a shard may also come straight from memory, not
    // through the decoder.
    if (shard.Index < 0 || shard.Index >= count ||
        int64_t(shard.Battles.size()) != GridShard::BattlesOf(shard.Definition.Battles(), shard.Index, count) ||
        shard.Statistics.size() != shard.Definition.Labels.size()) {
      error = "the shard '" + named.Name + "' does not hold the battles and statistics of shard " +
              ShardName(shard.Index, count);
      return false;
    }
    // A reference into the table, so the assignment at the end of the loop claims the shard number
    // for this file. Keeping the file's position, not just a mark, lets a duplicate be reported
    // with both names.
    int32_t& taken = from[size_t(shard.Index)];
    if (taken >= 0) {
      error = "'" + shards[size_t(taken)].Name + "' and '" + named.Name + "' are both shard " +
              ShardName(shard.Index, count);
      return false;
    }
    taken = int32_t(f);
  }
  std::vector<int32_t> missing;
  // Duplicates are already ruled out, so an unclaimed number means a shard that wasn't given. All
  // of them are gathered to be reported in one message.
  for (int32_t k = 0; k < count; ++k) {
    if (from[size_t(k)] < 0) missing.push_back(k);
  }
  if (!missing.empty()) {
    error = (missing.size() == 1 ? "shard " : "shards ") + ShardList(missing, count) +
            (missing.size() == 1 ? " is" : " are") + " missing";
    return false;
  }

  merged.Definition = first.Shard.Definition;
  merged.ContentFingerprint = first.Shard.ContentFingerprint;
  // The result is the sole shard of a grid cut one way, where battle i stands at position i. It
  // can therefore be encoded or turned into text like any other shard.
  merged.Index = 0;
  merged.Count = 1;
  merged.Statistics.resize(merged.Definition.Labels.size());
  for (size_t c = 0; c < merged.Statistics.size(); ++c) merged.Statistics[c].Combination = int32_t(c);
  // Battle i is battle i / count of shard i mod count.
  const int64_t battles = merged.Definition.Battles();
  merged.Battles.reserve(size_t(battles));
  for (int64_t i = 0; i < battles; ++i) {
    // With three shards, battle 7 is position 2 of shard 1, which holds battles 1, 4 and 7. The
    // table translates the shard number into the place of its file in the list.
    const GridShard& shard = shards[size_t(from[size_t(i % count)])].Shard;
    merged.Battles.push_back(shard.Battles[size_t(i / count)]);
  }
  // Goes by shard number and not by the order of the files, so the statistics are always combined
  // in the same sequence.
  for (int32_t k = 0; k < count; ++k) {
    const GridShard& shard = shards[size_t(from[size_t(k)])].Shard;
    for (size_t c = 0; c < merged.Statistics.size() && c < shard.Statistics.size(); ++c) {
      merged.Statistics[c].Merge(shard.Statistics[c]);
    }
  }
  return true;
}

// --- Text -------------------------------------------------------------------

GridText ComposeGridText(const GridShard& shard) {
  // Works on a single shard as well as on a merged grid; a single shard gives the rows and
  // statistics of its own battles only.
  GridText text;
  text.Rows = shard.Definition.RowsHead;
  const int64_t seeds = shard.Definition.Seeds();
  for (const GridShardBattle& battle : shard.Battles) {
    if (battle.Played) {
      // Appended as it stands, with no line break added, so the head and the rows must bring their
      // own separators.
      text.Rows += battle.Text;
    } else {
      // The remainder is the battle's place among the seeds: with seeds from 100 to 109, battle 23
      // has seed 103. The sum is made in 64 bits so that a large first seed can't overflow it.
      text.Failures.push_back("battle " + std::to_string(battle.Index) + " (seed " +
                              std::to_string(int64_t(shard.Definition.SeedFirst) + battle.Index % seeds) +
                              "): " + battle.Text);
    }
  }
  for (size_t c = 0; c < shard.Statistics.size(); ++c) {
    // Finish runs on a copy, which leaves the shard's own sums as they were for encoding or
    // merging.
    CombinationStatistics statistics = shard.Statistics[c];
    statistics.Finish();
    // Guards the label lookup for a shard with more statistics than labels.
    const std::string& label = c < shard.Definition.Labels.size() ? shard.Definition.Labels[c] : "?";
    text.Summary.push_back(BattleGridRunner::StatisticsLine(label, statistics));
    text.Statistics.push_back(statistics);
  }
  return text;
}

// Only the rows and the summary go in; failures stay in their own list for the caller to report.
std::string GridText::Out() const {
  std::string out = Rows + "\n";
  for (const std::string& line : Summary) out += line + "\n";
  return out;
}

// "2/5" gives index 2 and count 5, while "5/5" is refused because numbering starts at 0. A second
// slash ends up in the part after the first and fails there as a non-digit. Index and count are
// written only on success.
bool ParseShardSpec(const std::string& text, int32_t& index, int32_t& count, std::string& error) {
  const size_t slash = text.find('/');
  int64_t k = 0;
  int64_t n = 0;
  if (slash == std::string::npos || !ParseWhole(text.substr(0, slash), k) || !ParseWhole(text.substr(slash + 1), n)) {
    error = "--shard needs K/N, two whole numbers: shard K (0 to N-1) of N";
    return false;
  }
  // Comes before the test of K, whose message would otherwise give the range as 0 to -1.
  if (n < 1) {
    error = "--shard " + text + ": a grid is cut into at least 1 shard";
    return false;
  }
  if (n > GridShard::MAX_SHARDS) {
    error = "--shard " + text + ": at most " + std::to_string(GridShard::MAX_SHARDS) + " shards";
    return false;
  }
  if (k >= n) {
    error = "--shard " + text + ": the shards of " + std::to_string(n) + " are numbered 0 to " + std::to_string(n - 1);
    return false;
  }
  // K is below N and N is at most MAX_SHARDS by now, so the values of up to ten digits that
  // ParseWhole lets through no longer reach these casts.
  index = int32_t(k);
  count = int32_t(n);
  return true;
}

}  // namespace Devtools::BattleTests
