#include "fuzz/bodies/InputReplayFuzz.h"

#include <memory>
#include <vector>

#include "battle/common/model/BattleModelIds.h"
#include "client/battle/session/InputReplay.h"

namespace Client::Battle::Fuzz {

bool RunInputReplay(const uint8_t* data, size_t size) {
  // The hero set and topology read as models only once they are registered.
  static const bool registered = [] {
    Shared::Battle::Common::RegistrateProtoModelsHelper::RegistrateProtoModels();
    return true;
  }();
  (void)registered;
  auto asset = std::make_shared<const BinaryAsset>(BinaryAsset{"fuzz.m", std::vector<uint8_t>(data, data + size)});
  std::unique_ptr<BattleReplay> replay = ReplayFile(asset).Load();
  if (replay == nullptr) return true;
  // What was read writes back as it was read.
  const std::vector<uint8_t> written = replay->ToBytes();
  std::unique_ptr<BattleReplay> again = BattleReplay::FromBytes(written.data(), written.size());
  if (again == nullptr || again->ToBytes() != written) return false;
  // Playing it through moves only forward and ends.
  int32_t index = 0;
  BattleInput input;
  for (const auto& sample : replay->Inputs()) {
    const int32_t before = index;
    replay->PlayInput(Shared::Time(sample.TimeMs), index, nullptr, input);
    if (index < before) return false;
  }
  return true;
}

}  // namespace Client::Battle::Fuzz
