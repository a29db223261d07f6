// The player state file the offline meta server keeps in the data folder,
// read back: a kept state reads whole, and a file that is cut, of another
// player, or holds entries the rules could not play on is refused with one
// line naming the file, never a crash; the fuzz target's corpus replays.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/bodies/PlayerStateFileFuzz.h"
#include "servers/game/PlayerState.h"
#include "servers/tests/GameRig.h"
#include "testing/FuzzCorpus.h"
#include "testing/TempFolder.h"

namespace {

using Servers::Game::PlayerState;
using Servers::Game::PlayerStore;
using Servers::Store::StateError;

const std::string PATH = "data/meta-player-1000.state";

// The refusal's text, or "" when the bytes read.
std::string RefusalOf(const PlayerStore& store, const std::string& bytes, int64_t player = ServersTesting::GameRig::PLAYER) {
  try {
    store.Decode(bytes, player, PATH);
    return "";
  } catch (const StateError& e) {
    return e.what();
  }
}

TEST(PlayerStateFile, AKeptStateReadsWholeAndABadOneIsRefusedNamingTheFile) {
  Testing::TempFolder dir("player-state-file");
  ServersTesting::GameRig rig(dir);
  const std::string kept = rig.Kept();
  ASSERT_FALSE(kept.empty());
  const PlayerStore store(std::nullopt);
  const std::unique_ptr<PlayerState> read = store.Decode(kept, ServersTesting::GameRig::PLAYER, PATH);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Items.size(), rig.State().Items.size());
  EXPECT_EQ(read->NextItemId, rig.State().NextItemId);

  // States the rules could not play on, written as the store writes them.
  const auto written = [&](const std::function<void(PlayerState&)>& spoil) {
    std::unique_ptr<PlayerState> state = store.Decode(kept, ServersTesting::GameRig::PLAYER, PATH);
    spoil(*state);
    Testing::TempFolder out("player-state-spoilt");
    PlayerStore writer(Servers::Store::StateFolder(out.Root()));
    std::string error;
    EXPECT_TRUE(writer.Save(*state, error)) << error;
    return Servers::Store::StateFolder(out.Root()).Read("meta-player-1000", PlayerStore::STATE_KIND).value_or("");
  };
  struct Case {
    const char* name;
    std::string bytes;
    int64_t player;
    std::string refusal;
  };
  const std::string damaged = "'" + PATH + "' is damaged: ";
  const Case cases[] = {
      {"cut in the items", kept.substr(0, kept.size() / 2), 1000, damaged},
      {"cut in the hash", kept.substr(0, 5), 1000, "'" + PATH + "'"},
      {"another player's", kept, 1001, "'" + PATH + "' holds the state of player 1000"},
      {"an item twice", written([&](PlayerState& s) { s.Items.push_back(Servers::Game::ItemUpdateContainer::Update(
                                                          store.Copy(*s.Items.front()->Item))); }),
       1000, damaged + "an item id is held twice"},
      {"an item past the next id", written([](PlayerState& s) { s.NextItemId = s.Items.front()->Item->ItemId.mId; }), 1000,
       damaged + "item "},
      {"an entry without its item",
       written([](PlayerState& s) {
         s.Items.push_back(Servers::Game::ItemUpdateContainer::Delete(Servers::Game::ItemID::DeserializeFrom(1)));
       }),
       1000, damaged + "an item entry holds no item"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string refusal = RefusalOf(store, c.bytes, c.player);
    EXPECT_EQ(refusal.rfind(c.refusal, 0), 0u) << refusal;
  }
  // Every cut of the kept state reads or is refused, and no single byte
  // changed in it makes anything but a state or a refusal.
  for (size_t cut = 0; cut < kept.size(); cut += 7) (void)RefusalOf(store, kept.substr(0, cut));
  for (size_t at = 0; at < kept.size(); at += 5) {
    std::string changed = kept;
    changed[at] = char(changed[at] ^ 0x5A);
    (void)RefusalOf(store, changed);
  }
}

TEST(PlayerStateFileFuzzTests, CorpusAndRegressionsReplay) {
  const auto corpus = Testing::ContentsOf(Testing::FuzzDir() / "corpus" / "player_state_file");
  EXPECT_FALSE(corpus.empty());
  int32_t read = 0;
  for (const auto& input : corpus) {
    read += Servers::Fuzz::PlayerStateFileInput(input.data(), input.size()) ? 1 : 0;
    for (size_t cut = 0; cut < input.size(); cut += 11) Servers::Fuzz::PlayerStateFileInput(input.data(), cut);
  }
  // The seeds hold a kept state, by either route.
  EXPECT_GE(read, 2);
  for (const auto& input : Testing::ContentsOf(Testing::FuzzDir() / "regressions" / "player_state_file")) {
    Servers::Fuzz::PlayerStateFileInput(input.data(), input.size());
  }
}

}  // namespace
