#pragma once

// The expeditions (the aggregator missions building) on the offline meta
// server: each round, a battle mission per map point, started with one
// hero, won with stars and scored, the stars filling the reward bar.
//
// A round ends at the data's generation hour every GenerateMissionsEventNDay
// days (a day at hour 0 when the data names none), counted from the seasons'
// start; the building's NextGenerateTime says when. A new round rolls every
// map point's mission from its pool by weight, among the entries whose roll
// requirements the player meets (a point with none rolls nothing), and one
// quest of each of the mission's quest slots; the point's recommended power
// is the player's power cap of the point's step (the caps whose requirements
// the player meets, in order; the last one for the points past them) times
// the building grade's coefficient of that point. A new round starts every
// point without stars or points and the reward bar afresh; a new season
// clears the season's points.
//
// A start names a point and a hero: the point must be open (its
// requirements), have a mission, and the hero must be the player's, not
// busy, and meet the mission's start requirements; otherwise the start is
// refused with the reason. The completion that follows (it names no point:
// the server keeps the start) answers NotStarted without a start and
// Rerolled when the round changed since. A won battle completes each quest
// it meets (a hero, a grade, a rarity or a weapon asked of the hero sent; a
// core quest by the battle's stars reaching past its objective), each new
// star gives the building's star drop, the first star of a point its first
// completion reward, and the score (health left, time and the stars'
// coefficient, never below the data's minimum) counts for the round and the
// season as far as it beats the point's best. A reward bar point reached
// by the round's stars, and open, is collected once (RewardBar.CollectReward).

#include <cstdint>

#include "meta/missions/AggregatorMissionDescriptions.h"
#include "servers/game/GameClock.h"
#include "servers/game/MetaGame.h"

namespace Servers::Game {

// When the round `now` lies in ends: the next generation of missions.
int64_t NextExpeditionRound(int64_t now, const Shared::CommonData::Yal::AggregatorMissionsBuildingDataDescription& data);

// The season `now` lies in, counted from 1.
int32_t ExpeditionSeasonAt(int64_t now);

void RegisterExpeditionRules(RuleTable& rules, GameClock clock);

}  // namespace Servers::Game
