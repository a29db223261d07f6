#pragma once

// The daily leaderboard's answer as the meta server would send it, from
// rows written as a table.

#include <cstdint>
#include <memory>
#include <vector>

#include "client/app/inventory/AggregatorItemExtensions.h"
#include "meta/models/AggregatorModels.h"

namespace Testing::App {

// Each range's entries in order; an entry type with a `name` names its
// player.
template <class E>
std::unique_ptr<ArvMeta::AggregatorItemExtensions::Response> LeaderBoardAnswer(
    const std::vector<std::vector<E>>& ranges, int32_t place) {
  namespace Common = Shared::Meta::Common;
  auto response = std::make_unique<ArvMeta::AggregatorItemExtensions::Response>();
  response->Place = place;
  for (const auto& range : ranges) {
    auto r = std::make_unique<Common::AggregatorMissionsLeaderBoardClientRange>();
    for (const E& e : range) {
      auto entry = std::make_unique<Common::AggregatorMissionsLeaderBoardClientEntry>();
      entry->PlayerId = e.id;
      if constexpr (requires { e.name; }) entry->PlayerName = e.name;
      entry->Place = e.place;
      entry->Points = e.points;
      r->Entries.push_back(std::move(entry));
    }
    response->Ranges.push_back(std::move(r));
  }
  return response;
}

}  // namespace Testing::App
