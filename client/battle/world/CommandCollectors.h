#pragma once

// The player's requests the view makes at any moment (pings, chat,
// surrender votes, developer cheats), queued and turned into commands once
// per logic tick so that they leave with that tick's block; and the
// measure of how long the trusted side takes to acknowledge the client's
// blocks.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "battle/common/messages/BattleMessages.h"
#include "battle/common/tick/TickRecords.h"
#include "client/battle/world/UntrustedInterfaces.h"
#include "core/Event.h"
#include "core/time/DateTime.h"
#include "core/time/DateTimeProviders.h"

namespace Client::Battle::Untrusted {

class CheatsCollector {
 public:
  static constexpr int32_t FIRST_SEQUENCE_ID = 1000;
  explicit CheatsCollector(IUntrustedWorld& world) : mWorld(world) {}
  void PushCheat(std::string cheat) { mCheats.push_back(std::move(cheat)); }
  void Tick(ICommandWriter& commands);
  int32_t NextSequenceId() const { return mCheatSequenceId; }

 private:
  IUntrustedWorld& mWorld;
  std::vector<std::string> mCheats;
  int32_t mCheatSequenceId = FIRST_SEQUENCE_ID;
};

class PingCollectors {
 public:
  struct Ping {
    Common::PingNotification PingId = Common::PingNotification::Warning;
    Geom2d::Vector Position;
  };
  explicit PingCollectors(IUntrustedWorld& world) : mWorld(world) {}
  void PushPing(Common::PingNotification ping, Geom2d::Vector position) { mPings.push_back(Ping{ping, position}); }
  void Tick(ICommandWriter& commands);

 private:
  IUntrustedWorld& mWorld;
  std::vector<Ping> mPings;
};

class BattleChatCollector {
 public:
  struct MessageData {
    Common::ChatMessageGroup group = Common::ChatMessageGroup::Message;
    int16_t id = 0;
  };
  explicit BattleChatCollector(IUntrustedWorld& world) : mWorld(world) {}
  void PushChatMessage(Common::ChatMessageGroup group, int16_t id) { mBattleMessages.push_back(MessageData{group, id}); }
  void Tick(ICommandWriter& commands);

 private:
  IUntrustedWorld& mWorld;
  std::vector<MessageData> mBattleMessages;
};

class SurrenderCollector {
 public:
  struct SurrenderData {
    Common::SurrenderMessageGroup Group = Common::SurrenderMessageGroup::No;
  };
  explicit SurrenderCollector(IUntrustedWorld& world) : mWorld(world) {}
  void PushSurrender(Common::SurrenderMessageGroup group) { mMessages.push_back(SurrenderData{group}); }
  void Tick(ICommandWriter& commands);

 private:
  IUntrustedWorld& mWorld;
  std::vector<SurrenderData> mMessages;
};

// How long blocks take from sending to their acknowledgement, smoothed.
class ServerPerfAnalyzer {
 public:
  struct UnconfirmedTickInfo {
    Shared::ID<Common::LogicTick> Tick;
    Shared::DateTime SendTime;
  };
  // now, the block, network time, server preparation, server processing,
  // client preparation.
  using TickProcessEvent =
      Shared::Event<Shared::DateTime, const UnconfirmedTickInfo&, Shared::SystemTimeSpan, Shared::SystemTimeSpan,
                    Shared::SystemTimeSpan, Shared::SystemTimeSpan>;

  // The clock defaults to the precise UTC clock.
  explicit ServerPerfAnalyzer(const Shared::IDateTimeProvider* clock = nullptr);

  void OnSendToServer(const Shared::Battle::UntrustedLogicTickData& tickData);
  void OnReceiveFromServer(const Shared::Protocol::TrustedLogicTickData& tickData);
  void OnReceiveFromServer(const Common::SyncTimeMessage& message);
  DeltaTime AvgLag() const { return mAvgLag; }
  int32_t UnconfirmedCount() const { return int32_t(mUnconfirmedTicks.size()); }
  void SetAvgLag(DeltaTime lag) { mAvgLag = lag; }

  TickProcessEvent TickProcessed;

 private:
  const Shared::IDateTimeProvider& mClock;
  DeltaTime mAvgLag = DeltaTime::Zero();
  std::deque<UnconfirmedTickInfo> mUnconfirmedTicks;
  Shared::DateTime mServerTickDataSerializeTime;
  Shared::DateTime mServerTickDataReceiveTime;
};

}  // namespace Client::Battle::Untrusted
