/*
 * Takes the place of the installed common statistic and turns battle starts and finishes into text
 * lines that tests compare. Starts share a list with the exits, which shows their order, while
 * finishes have their own.
 */
#include "testing/app/StatisticRecorder.h"

#include "battle/common/descriptions/MissionsData.h"

namespace Testing::App {

StatisticRecorder::StatisticRecorder() : mPrevious(Client::Hooks::SetCommonStatistic(this)) {}

// Puts back what the constructor replaced, so nested recorders must be destroyed in reverse order
// of creation.
StatisticRecorder::~StatisticRecorder() { Client::Hooks::SetCommonStatistic(mPrevious); }

void StatisticRecorder::AddTolvanMetricBattleFinish(int64_t battleId, const std::string& missionId,
                                                    const std::string& missionName,
                                                    Client::Battle::MetaMissionType missionType, int32_t timeInBattle,
                                                    Client::Battle::ExitReason exitReason,
                                                    const Client::Battle::PlayerFinishBattleInfo& finishInfo) {
  // Enums are written as numbers and names unquoted: battle 7 on mission "m1" named "Bridge", type
  // 2, time 95, reason 0, won, gives "finish 7 m1 Bridge 2 95 0 win".
  Finishes.push_back("finish " + std::to_string(battleId) + " " + missionId + " " + missionName + " " +
                     std::to_string(int32_t(missionType)) + " " + std::to_string(timeInBattle) + " " +
                     std::to_string(int32_t(exitReason)) + " " + (finishInfo.IsWin ? "win" : "loss"));
}

void StatisticRecorder::AddTolvanMetricBattleStart(int64_t battleId, const Shared::Battle::Common::MissionInfo& missionInfo,
                                                   Client::Battle::MetaMissionType missionType, int32_t heroesCount) {
  Battles.push_back("start " + std::to_string(battleId) + " " + missionInfo.Uid + " " +
                    std::to_string(int32_t(missionType)) + " " + std::to_string(heroesCount));
}

}  // namespace Testing::App
