#pragma once

// What the arena's two result windows show beyond their rows: the
// animation tag of the league change window and the gain label of the
// leaderboard place window.

#include <cstdint>
#include <string>

#include "client/app/inventory/ArenaTopRows.h"

namespace Client::UI {

// Rise, stay or fall between two leagues of the arena's list (an absent
// old league counts as below every league): AnimationMachineStateTag
// Increased, Stayed or Decreased.
int32_t LeagueChangeTag(const ArvMeta::ArenaTopRows::Leagues* leagues, int32_t oldLeagueId, int32_t newLeagueId);

// "(+{0})" with the gain when it is positive; empty otherwise (the label is
// then left unwritten).
std::string GainText(int64_t gain);

}  // namespace Client::UI
