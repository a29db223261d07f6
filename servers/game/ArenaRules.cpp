/*
 * Answers the leaderboard request from the player's state and the item database, building the
 * board anew on each call. The handler finds the player's arena and its description, refuses when
 * there are no leagues, lets PlaceInFirstLeague correct the building's league, then lists the
 * rivals and last the player. The arena's league is the one thing it may change in the state.
 * PlaceInFirstLeague reports nothing to the context itself: it returns whether the league moved,
 * and its caller marks the arena as changed.
 */
#include "servers/game/ArenaRules.h"

#include <array>
#include <string_view>

#include "meta/missions/AsyncPvpArenaDescriptions.h"
#include "meta/models/ArenaModels.h"
#include "meta/models/HeroModels.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
using Board = ::Meta::ArvMeta::AsyncPvpArena::GetLeaderBoardResponse;
using Shared::ArvMeta::AsyncPvpArena::AsyncPvpArenaBuildingClient;

// The rivals' names, our own; the description's bot names come first when
// it has them.
constexpr std::array<std::string_view, ARENA_RIVALS> RIVAL_NAMES = {
    "Brannoc",  "Ysolde",  "Teodric", "Mirelle", "Oskana",  "Halvard", "Quenby",  "Dunstan",
    "Aurelie",  "Corwin",  "Sabeth",  "Ivarro",  "Pellam",  "Rhoswen", "Gidric",  "Talmai",
    "Ferelith", "Osgar",   "Linnea",  "Barsabe", "Edrun",   "Wendela", "Kasimir", "Nolwenn"};
// The top rival's points and the step down to the next.
constexpr int32_t TOP_POINTS = 1480;
// Rival i has 1480 - 37 * i points: 1480 for the first, 1443 for the second and 629 for the last
// of the 24 (i = 23).
constexpr int32_t POINTS_STEP = 37;
// Rival players' ids lie far above any account's.
constexpr int64_t RIVAL_ID_BASE = int64_t(1) << 52;

const Yal::AsyncPvpArenaBuildingItemDescription* ArenaDescriptionOf(const Yal::ItemsDescriptions& items,
                                                                  const AsyncPvpArenaBuildingClient& arena) {
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  // Null both for an unknown id and, through the cast below, for an item that is no arena
  // building.
  if (!items.Items.TryGetValue(arena.DescId, d)) return nullptr;
  return dynamic_cast<const Yal::AsyncPvpArenaBuildingItemDescription*>(d);
}

std::optional<Meta::RuleReply> GetLeaderBoard(RuleContext& context, const Serializer::IDataStruct&) {
  auto* arena = context.State.FindFirst<AsyncPvpArenaBuildingClient>();
  if (arena == nullptr) return Meta::RuleReply{nullptr, "the player has no arena"};
  const auto* description = ArenaDescriptionOf(context.ItemsDb, *arena);
  const auto* leagues = description != nullptr ? description->Leagues : nullptr;
  if (leagues == nullptr || leagues->empty() || (*leagues)[0] == nullptr) {
    return Meta::RuleReply{nullptr, "the arena has no leagues"};
  }
  // Must come before LeagueId is copied to the board, or a newly placed player would be shown the
  // old league.
  if (PlaceInFirstLeague(context.ItemsDb, *arena)) context.Changed(*arena);
  auto board = std::make_unique<Board>();
  board->LeagueId = arena->LeagueId;
  for (const auto& league : *leagues) {
    if (league != nullptr) board->EnableLeagues.push_back(league->LeagueId);
  }
  // Every rival fields the player's own first three heroes.
  std::vector<Board::LeaderBoardPlace::Hero> team;
  // Takes the heroes in the order the state holds them; with fewer than three the team is shorter,
  // and without heroes it is empty.
  for (const auto& entry : context.State.Items) {
    const auto* hero = dynamic_cast<const Shared::ArvMeta::Items::HeroItem*>(entry->Item.get());
    if (hero == nullptr || team.size() == 3) continue;
    team.push_back(Board::LeaderBoardPlace::Hero{hero->HeroDescId, std::nullopt});
  }
  for (int32_t i = 0; i < ARENA_RIVALS; ++i) {
    Board::LeaderBoardPlace place;
    place.PlayerId = RIVAL_ID_BASE + i;
    place.Place = i + 1;
    place.RatingPoints = TOP_POINTS - POINTS_STEP * i;
    place.Power = 3000 - 60 * i;
    place.Heroes = team;
    // The choice is made per place: with 5 bot names, rivals 0 to 4 take those and rival 5 takes
    // the sixth of RIVAL_NAMES.
    place.PlayerName = size_t(i) < description->BotsNames.size() ? description->BotsNames[size_t(i)]
                                                                  : std::string(RIVAL_NAMES[size_t(i)]);
    place.Played = true;
    board->Places.push_back(std::move(place));
  }
  Board::LeaderBoardPlace own;
  own.PlayerId = context.State.PlayerId;
  // Place 25, after the 24 rivals; points, power and the played mark keep the model's defaults.
  own.Place = ARENA_RIVALS + 1;
  own.Heroes = team;
  board->Places.push_back(std::move(own));
  return Meta::RuleReply{std::move(board), {}};
}

}  // namespace

bool PlaceInFirstLeague(const Yal::ItemsDescriptions& items, AsyncPvpArenaBuildingClient& arena) {
  const auto* description = ArenaDescriptionOf(items, arena);
  const auto* leagues = description != nullptr ? description->Leagues : nullptr;
  // The first league must exist, since it is read below without another check; later null entries
  // are just skipped.
  if (leagues == nullptr || leagues->empty() || (*leagues)[0] == nullptr) return false;
  for (const auto& league : *leagues) {
    if (league != nullptr && league->LeagueId == arena.LeagueId) return false;
  }
  arena.LeagueId = (*leagues)[0]->LeagueId;
  return true;
}

void RegisterArenaRules(RuleTable& rules) { rules.OnRequest("AsyncPvpArena.GetLeaderBoard", GetLeaderBoard); }

}  // namespace Servers::Game
