/*
 * Compares league positions to choose an animation tag and turns a points gain into label text.
 */
#include "client/ui/events/ArenaResultViews.h"

#include "client/ui/framework/AnimationMachine.h"

namespace Client::UI {

// Positions in the list decide, not ids: with ids 7, 3, 9 listed in that order, going from 7 to 3
// moves index 0 to 1 and gives Increased. Two ids that are both absent are both -1 and give
// Stayed.
int32_t LeagueChangeTag(const ArvMeta::ArenaTopRows::Leagues* leagues, int32_t oldLeagueId, int32_t newLeagueId) {
  auto indexOf = [leagues](int32_t id) {
    if (leagues == nullptr) return -1;
    for (size_t i = 0; i < leagues->size(); ++i) {
      if ((*leagues)[i] != nullptr && (*leagues)[i]->LeagueId == id) return int32_t(i);
    }
    return -1;
  };
  const int32_t oldIndex = indexOf(oldLeagueId);
  const int32_t newIndex = indexOf(newLeagueId);
  if (newIndex == oldIndex) return AnimationMachineStateTag::Stayed;
  return newIndex > oldIndex ? AnimationMachineStateTag::Increased : AnimationMachineStateTag::Decreased;
}


std::string GainText(int64_t gain) { return gain > 0 ? "(+" + std::to_string(gain) + ")" : std::string(); }

}  // namespace Client::UI
