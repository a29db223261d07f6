// The replay fuzz target's corpus and past crashes through its body, which
// also replays every log that reads into a trusted world; and the seeds of
// recorded battles it starts from.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "battle/common/commands/Commands.h"
#include "battle/common/replay/ReplayLog.h"
#include "battle/trusted/world/ReplayTransports.h"
#include "fuzz/bodies/ReplayFuzz.h"
#include "testing/FuzzCorpus.h"
#include "testing/LogCapture.h"
#include "testing/battle/MemoryLogWriter.h"
#include "testing/trusted/TrustedWorldRig.h"

namespace {

using namespace Testing;

TEST(ReplayFuzz, CorpusReplays) {
  const auto files = FilesOf(FuzzDir() / "corpus" / "replay");
  // An empty or missing corpus fails here; otherwise the loop would run zero times and the test
  // would pass without replaying anything.
  ASSERT_FALSE(files.empty());
  Testing::LogCapture quiet;
  for (const auto& file : files) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Common::Fuzz::RunReplay(bytes.data(), bytes.size())) << file;
  }
}

TEST(ReplayFuzz, CutAndFlippedSeedsStayClean) {
  Testing::LogCapture quiet;
  const auto body = [](const uint8_t* data, size_t size) { return Shared::Battle::Common::Fuzz::RunReplay(data, size); };
  // The body runs on altered copies of the corpus files. The last argument is a callback that
  // empties the capture, so that log texts need not pile up over many variants.
  Testing::CutAndFlippedFolder(FuzzDir() / "corpus" / "replay", Testing::CutAndFlip().Flip(1), body, [&] { quiet.Clear(); });
}

TEST(ReplayFuzz, RegressionsReplay) {
  Testing::LogCapture quiet;
  // Unlike the corpus, this folder may be empty: with no past crash on file the loop does nothing
  // and the test passes.
  for (const auto& file : FilesOf(FuzzDir() / "regressions" / "replay")) {
    const auto bytes = ReadFile(file);
    EXPECT_TRUE(Shared::Battle::Common::Fuzz::RunReplay(bytes.data(), bytes.size())) << file;
  }
}

// Writes seeds of battles recorded from the trusted world: a steered hero
// moving, a chat line, a connect and a disconnect, with and without
// snapshots.
TEST(ReplayFuzz, DISABLED_WriteWorldSeeds) {
  using namespace Shared::Battle::Common;
  using Shared::Battle::UntrustedLogicTickData;
  using Shared::Battle::Trusted::ReplayWriterTransport;
  // GoogleTest skips a DISABLED_ test unless asked to run it, so the seeds change only on purpose.
  // They land in the folder that CorpusReplays reads.
  const auto dir = FuzzDir() / "corpus" / "replay";
  Testing::Battle::EnsureBattleModels();
  for (const bool full : {false, true}) {
    Testing::Battle::MemoryLogWriter writer(full, "seed");
    BattleTopology topology(true, true, {{ClientId(1), ClientId(2)}, {ClientId(3)}});
    PlayerDataSet players;
    ReplayWriterHelper::WriteHead(writer, 1700000000, 42, -1, "test", BattleMode::AsyncPVE,
                                  BattleScriptType::Basic_1x1, MatchMakerBasketType::Common, topology, players);
    {
      // The block ends the rig before the content is copied to the file, so what the world writes
      // while closing is in the seed too.
      Testing::Trusted::RigOptions options;
      ReplayWriterTransport* recorder = nullptr;
      options.layer = [&writer, &recorder](ITrustedSideTransport& pipe) {
        auto layer = std::make_unique<ReplayWriterTransport>(writer, pipe);
        recorder = layer.get();
        return layer;
      };
      Testing::Trusted::TrustedWorldRig rig(std::move(options));
      // The layer is built while the rig is still being made, before there is a world to give it;
      // hence the kept pointer and this second step.
      recorder->Init(*rig.World);
      const PlayerRole player(2, 0);
      auto* hero = rig.Spawn(EntityId(5), player, UnitClassType::Hero, Geom2d::Vector(0, 0));
      rig.World->ClientDB().GetPlayerRoleControlledHeroSet(player)->Registrate(hero);
      hero->Data()->ControlComponent()->SetControlledBy(WorldType::Untrusted);
      rig.Spawn(EntityId(6), PlayerRole(3, 0), UnitClassType::Minion, Geom2d::Vector(3, 0));
      rig.Pipe.Connect(player);
      // The full log runs ticks 0 to 2, which takes in the chat line of tick 2; the other runs 0
      // to 5 and also takes in the disconnect of tick 4.
      for (int32_t tick = 0; tick < (full ? 3 : 6); ++tick) {
        std::vector<UntrustedLogicTickData::CommandRef> commands;
        // Even ticks carry an absolute move and odd ticks a relative one, so both forms are in
        // each seed.
        commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(Commands::MoveToCommandData::Construct(
            EntityId(5), Shared::DeltaTime(50), Geom2d::Vector(1, 0.5f), Geom2d::Rotation::Identity, false, false,
            tick % 2 == 0)));
        if (tick == 2) {
          commands.push_back(UntrustedLogicTickData::CommandRef::FromPool(
              Commands::PlayerMessageCommandData::Construct(EntityId(5), {}, ChatMessageGroup::Emoji, int16_t(3))));
        }
        UntrustedLogicTickData block;
        block.Init(Shared::ID<LogicTick>(tick), Shared::DeltaTime(50), std::move(commands));
        rig.Pipe.ClientSend(player, block, Shared::Time(0));
        if (tick == 4) rig.Pipe.Disconnect(player);
        rig.Tick();
      }
    }
    std::ofstream out(dir / (full ? "world_full.bin" : "world.bin"), std::ios::binary);
    // One zero byte goes ahead of the log, so a seed file is not a bare log; CorpusReplays hands
    // the whole file to the body, this byte included.
    out.put(char(0));
    out.write(reinterpret_cast<const char*>(writer.Content.data()), std::streamsize(writer.Content.size()));
  }
}

}  // namespace
