// The leaderboard lists' row builders against hand-written builders of the
// same rows into a reserved vector.
//
// ArenaTopRows1000: an enabled league with 8 reward ranges (places 1, 2, 3,
// 11, 51, 101, 301, 601), rise 3 and fall 20, and 1,000 entries of which 700
// have played. Ours: ArenaTopRows::Build. The peer: one forward pass over the
// entries that emits each header where it belongs.
//
// FillPlayersTop10x50: 10 ranges of 50 sampled entries, count and percent
// ranges by turns, places with gaps, the player in range 5 with points that
// move it up. Ours: AggregatorItemExtensions::FillPlayersTop with its pooled
// rows. The peer: one forward pass per range into a reserved vector of plain
// rows.
//
// Both sides' rows are checked equal before timing; warm calls of ours must
// not allocate.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "client/app/inventory/AggregatorItemExtensions.h"
#include "client/app/inventory/ArenaTopRows.h"
#include "testing/app/MetaRig.h"

namespace {

using namespace ArvMeta;
using League = ArenaTopRows::League;
using Board = ArenaTopRows::LeaderBoard;

// ---------------------------------------------------------------- arena

struct Arena {
  ArenaTopRows::Leagues leagues;
  Board board;
  Arena() {
    auto league = std::make_unique<League>();
    league->LeagueId = 1;
    // Kept in rising order because PeerArena only looks at the next reward: a lower place after a
    // higher one would hold back itself and the rewards behind it until the rest are flushed.
    for (int32_t min : {1, 2, 3, 11, 51, 101, 301, 601}) {
      auto reward = std::make_unique<League::ReshuffleRewardDescription>();
      reward->MinPlace = min;
      league->ReshuffleRewards.push_back(std::move(reward));
    }
    league->RiseCount = 3;
    league->FallCount = 20;
    leagues.push_back(std::move(league));
    for (int32_t i = 0; i < 1000; ++i) {
      Board::LeaderBoardPlace place;
      place.PlayerId = 1 + i;
      place.Place = 1 + i;
      place.Played = i < 700;
      board.Places.push_back(place);
    }
    board.EnableLeagues = {1};
  }
};

// At each entry the order is fixed: due rewards, fall header, inactive header, then the player's
// row. The arena above gives one rise header, rewards at indices 0, 1, 2, 10, 50, 100, 300 and
// 600, and the other two headers by index 700, so 1,000 + 8 + 3 = 1,011 rows. The rows point into
// league and board, which must outlive them unchanged.
void PeerArena(const League& league, const Board& board, int32_t riseCount, int32_t fallFrom,
               std::vector<TopPlayersScrollItemData>& rows) {
  rows.clear();
  TopPlayersScrollItemData header;
  if (riseCount > 0) {
    header.nextLeague = true;
    rows.push_back(header);
    // One header object is copied for each kind, so its flag is cleared after use, or the next
    // header would carry two.
    header.nextLeague = false;
  }
  const size_t n = league.ReshuffleRewards.size();
  size_t r = 0;
  auto reward = [&](size_t k) {
    TopPlayersScrollItemData row;
    row.isReward = true;
    row.reward = league.ReshuffleRewards[k].get();
    rows.push_back(row);
  };
  // Starting with fall already done when FallCount is zero or less keeps the fall header out of
  // the list.
  bool fall = league.FallCount <= 0, inactive = false;
  for (size_t i = 0; i < board.Places.size(); ++i) {
    const auto& entry = board.Places[i];
    // Rewards still waiting at the first entry that has not played go in before it, so none ends
    // up among the inactive rows.
    if (!entry.Played && r < n) {
      for (; r < n; ++r) reward(r);
    }
    while (entry.Played && r < n && int32_t(i) == league.ReshuffleRewards[r]->MinPlace - 1) reward(r++);
    // The falling place or the first entry that has not played, whichever comes first, sets this
    // header, so it never lands below the inactive one.
    if (!fall && (entry.Place == fallFrom || !entry.Played)) {
      fall = true;
      header.prevLeague = true;
      rows.push_back(header);
      header.prevLeague = false;
    }
    if (!inactive && !entry.Played) {
      inactive = true;
      header.inactive = true;
      rows.push_back(header);
      header.inactive = false;
    }
    TopPlayersScrollItemData row;
    row.place = int32_t(i);
    row.playerData = &entry;
    rows.push_back(row);
  }
  // Rewards are left here when everyone has played but the list ends before their places; an empty
  // board gets all of them here.
  for (; r < n; ++r) reward(r);
}

bool Same(const std::vector<TopPlayersScrollItemData>& a, const std::vector<TopPlayersScrollItemData>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Players and rewards are compared by address, so both lists must come from the same Arena.
    if (a[i].nextLeague != b[i].nextLeague || a[i].prevLeague != b[i].prevLeague || a[i].inactive != b[i].inactive ||
        a[i].isReward != b[i].isReward || a[i].place != b[i].place || a[i].playerData != b[i].playerData ||
        a[i].reward != b[i].reward) {
      return false;
    }
  }
  return true;
}

void ArenaOurs(benchmark::State& state) {
  const Arena arena;
  std::vector<TopPlayersScrollItemData> ours, peer;
  const League& league = *arena.leagues[0];
  ArenaTopRows::Build(ours, &league, &arena.board, &arena.leagues, 500, true);
  peer.reserve(1100);
  PeerArena(league, arena.board, ArvMeta::AsyncPvpLeaderBoardExtensions::GetRiseCount(league, &arena.board, &arena.leagues),
            ArvMeta::AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(league, &arena.board), peer);
  if (!BenchSupport::Check(state, Same(ours, peer) && ours.size() == 1000 + 8 + 3, "both sides build the same rows")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    benchmark::DoNotOptimize(ArenaTopRows::Build(ours, &league, &arena.board, &arena.leagues, 500, true));
  }
}

void ArenaPeer(benchmark::State& state) {
  const Arena arena;
  const League& league = *arena.leagues[0];
  std::vector<TopPlayersScrollItemData> rows;
  rows.reserve(1100);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    // The rise and fall limits are worked out in each round, so their cost is part of the peer's
    // time.
    PeerArena(league, arena.board,
              ArvMeta::AsyncPvpLeaderBoardExtensions::GetRiseCount(league, &arena.board, &arena.leagues),
              ArvMeta::AsyncPvpLeaderBoardExtensions::GetMinPlaceForFalling(league, &arena.board), rows);
    benchmark::DoNotOptimize(rows.data());
  }
}

// ---------------------------------------------------------------- aggregator

using Response = AggregatorItemExtensions::Response;
using Desc = AggregatorItemExtensions::LeaderBoardDescription;
using Row = ArvMeta::AggregatorLeaderBoardScrollItemData;
// The other ids are 1 + r * 100 + e, at most 950, so this one cannot collide with them.
constexpr int64_t ME = 424242;
constexpr int32_t MY_POINTS = 9000;

struct Aggregator {
  Testing::App::MetaRig rig;
  Desc settings;
  Response response;
  Aggregator() {
    // FillPlayersTop is not passed the player's id, so the rig's player data has to carry it;
    // PeerFill uses ME directly.
    rig.Data().PlayerData->PlayerInfo.PlayerID = ME;
    int32_t place = 1;
    int32_t points = 100000;
    for (int32_t r = 0; r < 10; ++r) {
      if (r % 2 == 0) {
        settings.Ranges.push_back(std::make_unique<Desc::CountRange>());
      } else {
        settings.Ranges.push_back(std::make_unique<Desc::PercentRange>());
      }
      auto range = std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientRange>();
      for (int32_t e = 0; e < 50; ++e) {
        auto entry = std::make_unique<Shared::Meta::Common::AggregatorMissionsLeaderBoardClientEntry>();
        entry->PlayerId = (r == 5 && e == 25) ? ME : 1 + r * 100 + e;
        entry->Place = place;
        entry->Points = points;
        // The first range's places begin 1, 4, 5: entry 0 adds 3, entries 1 to 6 add 1 each. Each
        // range thus has a gap after its first entry, and the next range starts 66 places later.
        place += (e % 7 == 0) ? 3 : 1;
        points -= 37;
        range->Entries.push_back(std::move(entry));
      }
      response.Ranges.push_back(std::move(range));
    }
  }
};

struct PeerRow {
  // Both pointers set means a player, range alone means a range's header, and neither means a gap.
  // The row owns nothing.
  const Row::Range* range;
  const Row::Entry* entry;
  int32_t place;
};

void PeerFill(const Response& response, const Desc& settings, std::vector<PeerRow>& rows) {
  rows.clear();
  // The flat rows and the player's move up, as the list shows them.
  static thread_local std::vector<PeerRow> flat;
  // Like flat, it keeps its memory between calls, one copy per thread, so warm calls need no new
  // memory. Both must be cleared first, or the last call's rows would come back.
  static thread_local std::vector<size_t> counts;
  flat.clear();
  counts.clear();
  int32_t myRow = -1, firstLower = -1;
  for (const auto& range : response.Ranges) {
    counts.push_back(range->Entries.size());
    for (const auto& entry : range->Entries) {
      const int32_t points = entry->PlayerId == ME ? MY_POINTS : entry->Points;
      if (entry->PlayerId == ME) myRow = int32_t(flat.size());
      if (firstLower == -1 && points < MY_POINTS) firstLower = int32_t(flat.size());
      flat.push_back({nullptr, entry.get(), entry->Place});
    }
  }
  if (myRow != -1 && firstLower != -1 && firstLower < myRow) {
    const int32_t remembered = flat[size_t(firstLower)].place;
    PeerRow own = flat[size_t(myRow)];
    for (int32_t r = myRow; r > firstLower; --r) {
      flat[size_t(r)] = flat[size_t(r - 1)];
      flat[size_t(r)].place += 1;
    }
    own.place = remembered;
    flat[size_t(firstLower)] = own;
  }
  size_t start = 0;
  for (size_t i = 0; i < counts.size(); ++i) {
    // Ranges are matched by index, so settings needs at least as many ranges as the response.
    const Row::Range* s = settings.Ranges[i].get();
    const size_t c = counts[i];
    // With one or two entries the first and last are already the whole range, so there is nothing
    // to hide.
    const bool percent = c > 2 && s->Type() == Row::Range::RangeType::Percent;
    if (c >= 1) rows.push_back({s, nullptr, 0});
    const size_t first = rows.size();
    for (size_t k = 0; k < c; ++k) {
      const PeerRow& row = flat[start + k];
      // A percent range shows its first and last entries and the player: 50 entries give two rows,
      // or three when the player is in the middle.
      if (percent && k != 0 && k != c - 1 && row.entry->PlayerId != ME) continue;
      rows.push_back({s, row.entry, row.place});
    }
    // Gaps after the range's first and second rows.
    if (c >= 2 && rows.size() > first + 1 && rows[first].place + 1 < rows[first + 1].place) {
      // The second gap goes in first; the other way round, the first insert would shift the rows
      // and first + 2 would name the wrong spot. Shown places 10, 20, 30 get both gaps; 1, 4, 5
      // get only the one after 1.
      if (c >= 3 && rows.size() > first + 2 && rows[first + 1].place + 1 < rows[first + 2].place) {
        rows.insert(rows.begin() + std::ptrdiff_t(first + 2), PeerRow{nullptr, nullptr, 0});
      }
      rows.insert(rows.begin() + std::ptrdiff_t(first + 1), PeerRow{nullptr, nullptr, 0});
    }
    // Steps by the entries of the range, not by the rows shown, since flat also holds the hidden
    // ones.
    start += c;
  }
}

void FillOurs(benchmark::State& state) {
  Aggregator world;
  std::vector<Row*> rows;
  std::vector<PeerRow> peer;
  // Each of the ten ranges gives at most 1 header, 50 players and 2 gaps, so 530 rows at most have
  // to fit.
  peer.reserve(1000);
  PeerFill(world.response, world.settings, peer);
  // The second fill re-binds the rows the first one left: that is what the
  // timed loop does, so that is what is compared.
  Row* first = AggregatorItemExtensions::FillPlayersTop(&world.response, rows, MY_POINTS, world.settings);
  if (first != nullptr) first->Release();
  Row* own = AggregatorItemExtensions::FillPlayersTop(&world.response, rows, MY_POINTS, world.settings);
  bool same = own != nullptr && rows.size() == peer.size();
  for (size_t i = 0; same && i < rows.size(); ++i) {
    same = rows[i]->rangeSettings == peer[i].range && rows[i]->leaderBoardEntry == peer[i].entry &&
           rows[i]->place == peer[i].place;
  }
  if (own != nullptr) own->Release();
  if (!BenchSupport::Check(state, same, "both sides build the same rows")) return;
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    Row* mine = AggregatorItemExtensions::FillPlayersTop(&world.response, rows, MY_POINTS, world.settings);
    // Each fill hands back a row that the caller must release. There is no null test because the
    // check above has already stopped the benchmark if own was null.
    mine->Release();
    benchmark::DoNotOptimize(rows.data());
  }
  // The rows are given up only after the last round, since each round re-binds those left by the
  // one before.
  AggregatorItemExtensions::ReleaseRows(rows);
}

void FillPeer(benchmark::State& state) {
  Aggregator world;
  std::vector<PeerRow> rows;
  rows.reserve(1000);
  // This untimed fill grows the thread's flat and counts, so the timed rounds find them at full
  // size.
  PeerFill(world.response, world.settings, rows);
  BenchSupport::AllocationCount allocations(state);
  for (auto _ : state) {
    PeerFill(world.response, world.settings, rows);
    benchmark::DoNotOptimize(rows.data());
  }
}

}  // namespace

BENCHMARK(ArenaOurs)->Name("ArenaTopRows1000/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(ArenaPeer)->Name("ArenaTopRows1000/hand")->Unit(benchmark::kMicrosecond);
BENCHMARK(FillOurs)->Name("FillPlayersTop10x50/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(FillPeer)->Name("FillPlayersTop10x50/hand")->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  return BenchSupport::RunWithRatios(argc, argv, "Leaderboard rows against hand-written builders",
                                     {{"ArenaTopRows1000/ours", "ArenaTopRows1000/hand", 1.2},
                                      {"FillPlayersTop10x50/ours", "FillPlayersTop10x50/hand", 1.2}});
}
