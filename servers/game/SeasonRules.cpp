/*
 * Answers leaderboard requests with a table worked out on the spot: a fixed set of made-up rivals
 * with the player's own points slotted in. On connecting, the building items are brought up to
 * date with the boards their data offers, the season's number and the next round's time. A request
 * picks the round's or the season's board, builds the table and cuts it into the ranges that the
 * board's description lists. Rivals are not stored anywhere; of the table, only the player's
 * points come from kept state.
 */
#include "servers/game/SeasonRules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "meta/missions/AggregatorMissionDescriptions.h"
#include "meta/models/AggregatorModels.h"
#include "meta/models/CurrencyModels.h"
#include "servers/game/ExpeditionRules.h"

namespace Servers::Game {

// A namespace of its own: the servers' sources build as one unit.
namespace SeasonDetail {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Building = Common::AggregatorMissionsBuildingClientItem;
using Request = Common::AggregatorMissionsGetLeaderBoardRequest;
using BoardType = Common::AggregatorMissionsGetLeaderBoardType;
using Board = Yal::AggregatorMissionsLeaderBoardDescription;

// The array's size is fixed by SEASON_RIVALS: raising it without adding names leaves the extra
// rivals with empty ones.
constexpr std::array<std::string_view, SEASON_RIVALS> RIVAL_NAMES = {
    "Ardith",  "Belisent", "Cadoc",   "Dervla",  "Eamon",   "Fionnel", "Gwennol", "Hartwin", "Isolde",  "Jorund",
    "Kestrel", "Lorcan",   "Maelis",  "Niamhra", "Orrin",   "Perrin",  "Quilla",  "Rowena",  "Saoirse", "Tamsin",
    "Ulric",   "Vesna",    "Wystan",  "Xanthe",  "Yestin",  "Zoran",   "Aldous",  "Brisen",  "Caelan",  "Delyth"};
// The top rival's points and the step down to the next, per board.
constexpr int32_t ROUND_TOP = 960;
// The thirtieth rival stands at 960 - 31 * 29 = 61 points here and at 7400 - 230 * 29 = 730 on the
// season's board. Check that the last rival stays above zero when changing a top, a step or the
// number of rivals.
constexpr int32_t ROUND_STEP = 31;
constexpr int32_t SEASON_TOP = 7400;
constexpr int32_t SEASON_STEP = 230;
// Rivals' ids lie far above any account's (and apart from the arena's).
constexpr int64_t RIVAL_ID_BASE = int64_t(1) << 53;
constexpr int64_t DAY_SECONDS = 24 * 60 * 60;

// Null for an unknown id, for a description of another type and for one without data.
const Yal::AggregatorMissionsBuildingDataDescription* DataOf(const RuleContext& context, const Building& building) {
  const Shared::CommonData::ItemBaseDescription* d = nullptr;
  if (!context.ItemsDb.Items.TryGetValue(building.DescId, d)) return nullptr;
  const auto* description = dynamic_cast<const Yal::AggregatorMissionsBuildingItemDescription*>(d);
  return description != nullptr ? description->Data : nullptr;
}

struct Row {
  int64_t PlayerId;
  std::string Name;
  int32_t Points;
  bool HasBattlePass;
  int32_t BattlePassLevel;
};

std::string PlayerName(const PlayerState& state) {
  // The first account item with a name wins; the id stands in when there is none, so the row never
  // has an empty name.
  for (const auto& entry : state.Items) {
    const auto* account = dynamic_cast<const Shared::ArvMeta::Items::AccountClientItem*>(entry->Item.get());
    if (account != nullptr && !account->Name.empty()) return account->Name;
  }
  return "Player " + std::to_string(state.PlayerId);
}

// The board's rows in place order: the rivals, the player below those of
// at least their points.
std::vector<Row> Table(const PlayerState& state, bool season, int32_t playerPoints) {
  std::vector<Row> rows;
  const int32_t top = season ? SEASON_TOP : ROUND_TOP;
  const int32_t step = season ? SEASON_STEP : ROUND_STEP;
  // Points fall by one step per rival, so the rows are already in place order. For the pass level,
  // rival 3 gets 12 - 3 / 3 = 11 and rival 27 gets 3.
  for (int32_t i = 0; i < SEASON_RIVALS; ++i) {
    // Every third rival holds a battle pass, the higher ones a higher level.
    rows.push_back(Row{RIVAL_ID_BASE + i, std::string(RIVAL_NAMES[size_t(i)]), top - step * i, i % 3 == 0,
                       i % 3 == 0 ? 12 - i / 3 : 0});
  }
  // Relies on the falling order. With 900 points on the round's board the player passes 960 and
  // 929, stops at 898 and takes place 3. With exactly 929 the place is also 3, since a tie goes to
  // the rival.
  size_t at = 0;
  while (at < rows.size() && rows[at].Points >= playerPoints) ++at;
  rows.insert(rows.begin() + std::ptrdiff_t(at), Row{state.PlayerId, PlayerName(state), playerPoints, false, 0});
  return rows;
}

class SeasonRules {
 public:
  explicit SeasonRules(GameClock clock) : mClock(std::move(clock)) {}

  void Connected(RuleContext& context) {
    for (auto& entry : context.State.Items) {
      auto* building = dynamic_cast<Building*>(entry->Item.get());
      const auto* data = building != nullptr ? DataOf(context, *building) : nullptr;
      if (data == nullptr) continue;
      const bool daily = data->DailyLeaderBoard != nullptr;
      const bool season = data->SeasonLeaderBoard != nullptr;
      const int32_t number = ExpeditionSeasonAt(mClock());
      // New missions come with the next round.
      const int32_t next = int32_t(NextExpeditionRound(mClock(), *data));
      // Changed is called only when a value really differs, so connecting again within the same
      // round reports nothing.
      if (building->HasDailyLeaderBoard == daily && building->HasSeasonLeaderBoard == season &&
          building->SeasonNumber == number && building->NextGenerateTime == next) {
        continue;
      }
      building->HasDailyLeaderBoard = daily;
      building->HasSeasonLeaderBoard = season;
      building->SeasonNumber = number;
      building->NextGenerateTime = next;
      context.Changed(*building);
    }
  }

  std::optional<Meta::RuleReply> GetLeaderBoard(RuleContext& context, const Serializer::IDataStruct& model) {
    const auto& request = dynamic_cast<const Request&>(model);
    auto* building = dynamic_cast<Building*>(context.State.Find(request.BuildingId));
    if (building == nullptr) {
      return Meta::RuleReply{nullptr, "the player has no expeditions building " + std::to_string(request.BuildingId.mId)};
    }
    const bool season = request.LeaderBoardType == BoardType::Season;
    if (!season && request.LeaderBoardType != BoardType::Daily) {
      return Meta::RuleReply{nullptr, "no leaderboard of type " + std::to_string(int32_t(request.LeaderBoardType))};
    }
    const auto* data = DataOf(context, *building);
    // Null when the building has no data or the data lacks this board. Past the check below, data
    // is therefore known to be set, which the reset time relies on.
    const Board* board = data == nullptr ? nullptr : season ? data->SeasonLeaderBoard.get() : data->DailyLeaderBoard.get();
    auto response = std::make_unique<Request::Response>();
    if (board == nullptr) {
      response->ResultCode = Common::AggregatorMissionsGetLeaderBoardResultCode::NoLeaderBoard;
      return Meta::RuleReply{std::move(response), {}};
    }
    const std::vector<Row> rows =
        Table(context.State, season, season ? building->SeasonPointsSum : building->GenerationPointsSum);
    const int32_t players = int32_t(rows.size());
    // The first place not yet listed. A count range takes that many further places, while a
    // percent range reaches down to a share of the whole table. With 31 rows, counts of 3 and 7
    // give places 1 to 3 and 4 to 10, and 50 percent then gives 11 to 15, as 15.5 is floored.
    int32_t from = 1;
    for (const auto& range : board->Ranges) {
      auto listed = std::make_unique<Common::AggregatorMissionsLeaderBoardClientRange>();
      // Starts out as an empty range, and stays one for a range of neither kind. Empty ranges are
      // still sent, so the answer's ranges match the description's by position.
      int32_t to = from - 1;
      if (const auto* count = dynamic_cast<const Board::CountRange*>(range.get())) {
        to = from - 1 + std::max(0, count->MaxPlayersCount);
      } else if (const auto* percent = dynamic_cast<const Board::PercentRange*>(range.get())) {
        // NaN would pass through clamp, and turning it into an integer is undefined, so a value
        // that is not finite counts as 0.
        const float share = std::isfinite(percent->MaxPlayersPercent) ? std::clamp(percent->MaxPlayersPercent, 0.0f, 100.0f) : 0.0f;
        to = std::max(from - 1, int32_t(std::floor(double(players) * share / 100.0)));
      }
      to = std::min(to, players);
      for (int32_t place = from; place <= to; ++place) {
        const Row& row = rows[size_t(place - 1)];
        auto entry = std::make_unique<Common::AggregatorMissionsLeaderBoardClientEntry>();
        entry->PlayerId = row.PlayerId;
        entry->PlayerName = row.Name;
        entry->Place = place;
        entry->Points = row.Points;
        entry->HasBattlePass = row.HasBattlePass;
        entry->BattlePassLevel = row.BattlePassLevel;
        listed->Entries.push_back(std::move(entry));
      }
      from = std::max(from, to + 1);
      response->Ranges.push_back(std::move(listed));
    }
    // Found by id, which works because rivals' ids are kept apart from accounts'. The place is set
    // even when no range reaches the player.
    for (size_t i = 0; i < rows.size(); ++i) {
      if (rows[i].PlayerId == context.State.PlayerId) response->Place = int32_t(i + 1);
    }
    // Seasons are counted from SEASONS_START in blocks of SEASON_DAYS. The season's board resets
    // at the end of the current block; exactly on a boundary, that is the end of the block just
    // begun.
    const int64_t since = mClock() - SEASONS_START;
    const int64_t period = season ? SEASON_DAYS * DAY_SECONDS : DAY_SECONDS;
    // The round's board is numbered by the day within the season, from 1. On the second day of the
    // second season, SEASON_DAYS + 1 whole days have passed; taking off one season and adding 1
    // gives 2.
    response->GenNumber = season ? ExpeditionSeasonAt(mClock())
                                 : int32_t(FloorDiv(since, DAY_SECONDS) - FloorDiv(since, SEASON_DAYS * DAY_SECONDS) * SEASON_DAYS + 1);
    // The round's board resets with the round's missions.
    response->ResetTime = season ? int32_t(SEASONS_START + (FloorDiv(since, period) + 1) * period)
                                 : int32_t(NextExpeditionRound(mClock(), *data));
    return Meta::RuleReply{std::move(response), {}};
  }

 private:
  GameClock mClock;
};

}  // namespace SeasonDetail

void RegisterSeasonRules(RuleTable& rules, GameClock clock) {
  // Shared by both handlers, which keep it alive after this function returns.
  auto season = std::make_shared<SeasonDetail::SeasonRules>(std::move(clock));
  rules.OnConnect("season boards", [season](RuleContext& context) { season->Connected(context); });
  rules.OnRequest("AggregatorMissions.GetLeaderBoard", [season](RuleContext& context, const Serializer::IDataStruct& request) {
    return season->GetLeaderBoard(context, request);
  });
}

}  // namespace Servers::Game
