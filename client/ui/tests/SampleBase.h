#pragma once

// The base the player base tests give the player over the sample content:
// the mine (item 800 of kind 103) with one hero slot, the core (item 801 of
// kind 4) at grade 1, its last, and the soft currency (item 600 of kind 13).

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "meta/models/BuildingModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/MineModels.h"

namespace Testing::UiBase {

inline std::unique_ptr<Shared::ArvMeta::Mine::MineBuildingClient> BaseMine(int16_t grade, int32_t state,
                                                                           int32_t mined = 0) {
  std::vector<std::unique_ptr<Shared::ArvMeta::HeroSlotClient>> slots;
  Shared::ArvMeta::HeroSlotClient::MakeSlots(slots, 1);
  return std::make_unique<Shared::ArvMeta::Mine::MineBuildingClient>(Shared::ArvMeta::Items::ItemID(800), int16_t(103),
                                                                      grade, state, std::nullopt, false, mined,
                                                                      std::move(slots), std::nullopt);
}

inline std::unique_ptr<Shared::ArvMeta::Items::CoreBuildingItem> BaseCore() {
  return std::make_unique<Shared::ArvMeta::Items::CoreBuildingItem>(Shared::ArvMeta::Items::ItemID(801), int16_t(4),
                                                                    int16_t(1),
                                                                    Shared::ArvMeta::Items::BuildingItemState::None,
                                                                    std::nullopt, false);
}

inline std::unique_ptr<Shared::ArvMeta::Items::CurrencyItem> BaseSoft(int32_t count) {
  return std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(Shared::ArvMeta::Items::ItemID(600), int16_t(13), count,
                                                                int16_t(1));
}

}  // namespace Testing::UiBase
