/*
 * Checks the input as a shard file as it stands, then once more with its length field and checksum
 * made to fit.
 */
#include "fuzz/bodies/GridShardFuzz.h"

#include <span>
#include <string>
#include <vector>

#include "core/MD5Helper.h"
#include "devtools/battletests/GridShard.h"

namespace Devtools::BattleTests::Fuzz {

namespace {

// Magic, version, length; the checksum's hexadecimal digits.
constexpr size_t GRID_FUZZ_HEAD = 18;
constexpr size_t GRID_FUZZ_DIGEST = 32;

bool CheckShard(const std::vector<uint8_t>& bytes) {
  GridShard shard;
  std::string error;
  // A refusal passes only when its reason begins with "is " or "has ".
  if (!DecodeGridShard(bytes, shard, error)) return error.rfind("is ", 0) == 0 || error.rfind("has ", 0) == 0;
  if (!error.empty()) return false;
  if (EncodeGridShard(shard) != bytes) return false;
  const GridText text = ComposeGridText(shard);
  if (text.Summary.size() != shard.Definition.Labels.size()) return false;
  if (text.Out().rfind(shard.Definition.RowsHead, 0) != 0) return false;
  GridShard merged;
  const bool whole = MergeGridShards({{"fuzz", shard}}, merged, error);
  // A lone shard merges exactly when Count is 1; with more, the merge must fail and name something
  // missing.
  if (whole != (shard.Count == 1)) return false;
  if (whole && ComposeGridText(merged).Out() != text.Out()) return false;
  return whole || error.find(" missing") != std::string::npos;
}

}  // namespace

bool RunGridShard(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  if (!CheckShard(bytes)) return false;
  // Below 18 + 32 = 50 bytes there is no room for both head and checksum.
  if (size < GRID_FUZZ_HEAD + GRID_FUZZ_DIGEST) return true;
  // Sealed again: the last 32 bytes give way to the checksum of the rest.
  bytes.resize(size - GRID_FUZZ_DIGEST);
  // The full size, low byte first, in bytes 10 to 17: 300 gives 2C 01 and six zeros. It is written
  // before hashing because the checksum covers it.
  for (size_t i = 0; i < 8; ++i) bytes[10 + i] = uint8_t(uint64_t(size) >> (8 * i));
  const std::string digest = Shared::MD5Helper::GetMd5Hash(std::span<const uint8_t>(bytes));
  bytes.insert(bytes.end(), digest.begin(), digest.end());
  return CheckShard(bytes);
}

}  // namespace Devtools::BattleTests::Fuzz
