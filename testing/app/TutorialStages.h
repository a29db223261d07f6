#pragma once

// Tutorial stages over the hero tables' hero, as the tutorial tests set
// them up.

#include <cstdint>
#include <memory>
#include <string>

#include "meta/database/Requirements.h"
#include "meta/items/ConfigDescriptions.h"
#include "testing/app/HeroTables.h"

namespace Testing::App {

// Stage `id` of the tutorial asset `asset`: it starts once the player owns
// the hero (with `withStart`) and is done at the hero's level `finishLevel`
// (none at 0).
inline std::unique_ptr<Shared::CommonData::Yal::TutorialConfigDescription> TutorialStage(int16_t id, int32_t order,
                                                                                          const std::string& asset,
                                                                                          bool withStart,
                                                                                          int16_t finishLevel) {
  namespace Yal = Shared::CommonData::Yal;
  auto d = std::make_unique<Yal::TutorialConfigDescription>();
  d->Id = id;
  d->order = order;
  d->configAsset = "Assets/_DATA/Tutorial/" + asset + ".asset";
  if (withStart) {
    auto start = std::make_unique<Yal::ItemExistsPlayerRequirement>();
    start->ItemDescId = HeroTables::HERO;
    d->startRequirements.push_back(std::move(start));
  }
  if (finishLevel > 0) {
    auto finish = std::make_unique<Yal::ItemLevelPlayerRequirement>();
    finish->ItemDescId = HeroTables::HERO;
    finish->Level = finishLevel;
    d->finishRequirements.push_back(std::move(finish));
  }
  return d;
}

// Stage `id` of `asset`, first in order, that starts at once (not never is
// always).
inline std::unique_ptr<Shared::CommonData::Yal::TutorialConfigDescription> StageStartingAtOnce(
    int16_t id, const std::string& asset) {
  namespace Yal = Shared::CommonData::Yal;
  std::unique_ptr<Yal::TutorialConfigDescription> stage = TutorialStage(id, 1, asset, false, 0);
  auto always = std::make_unique<Yal::NotPlayerRequirement>();
  always->Requirements.push_back(std::make_unique<Yal::AlwaysFalsePlayerRequirement>());
  stage->startRequirements.push_back(std::move(always));
  return stage;
}

}  // namespace Testing::App
