/*
 * Follows the core loop's battles frame by frame and turns a finished one into text. AfterFrame
 * ties a watch to each new nest and feeds it until the nest's finished event takes the last
 * figures and a copy of the result. Lines then gives the text once and lets the watch go, so a
 * second call returns an empty string. mNest marks the battle being watched and mReported the one
 * already told.
 */
#include "app/AppBattleReport.h"

#include "app/BattleReport.h"
#include "client/app/loop/BattleContexts.h"
#include "client/app/loop/CoreLoopStateMachine.h"
#include "client/battle/session/BattleStateMachine.h"
#include "battle/common/protocol/BattleResults.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "battle/common/descriptions/BattleStats.h"
#include "serializer/factory/ModelTinyFactory.h"

namespace ClientApp {

namespace {

// The result through its own form, its nested models by their place in a
// table of their own: the nest's stays the loop's to send.
std::unique_ptr<Shared::Meta::BattleResult> CopyOfResult(const Shared::Meta::BattleResult& result) {
  namespace Common = Shared::Battle::Common;
  // Writer and reader share this factory, so a type's index means the same type in both passes.
  Serializer::RegularModelFactory factory({Serializer::TypeHandle::Of<Shared::Meta::BattlePlayerResult>(),
                                           Serializer::TypeHandle::Of<Shared::Meta::BattleTeamResult>(),
                                           Serializer::TypeHandle::Of<Common::BattlePlayerStats>(),
                                           Serializer::TypeHandle::Of<Common::BattleTeamStats>()});
  Serializer::DataWriter writer(factory);
  if (!const_cast<Shared::Meta::BattleResult&>(result).Serialize(writer)) return nullptr;
  const std::vector<uint8_t> bytes = writer.ToArray();
  Serializer::DataReader reader(factory, nullptr);
  reader.Reader.Reset(bytes, 0, -1);
  auto copy = std::make_unique<Shared::Meta::BattleResult>();
  if (!copy->Serialize(reader)) return nullptr;
  return copy;
}

}  // namespace

void AppBattleReport::AfterFrame(Client::CoreLoop::CoreLoopStateMachine& machine) {
  Client::Battle::BattleStateMachine* battle = machine.BattleStateMachine();
  if (battle == nullptr) {
    mReported = nullptr;
    return;
  }
  auto* nest = dynamic_cast<Mixed::AsyncPveBattleNest*>(battle->Nest());
  // After Lines the machine may still show the told battle; without the second test it would be
  // watched anew.
  if (nest == nullptr || nest == mReported) return;
  if (nest != mNest) {
    // A new battle: watched once its descriptions are there.
    if (battle->AllDescriptions() == nullptr) return;
    mNest = nest;
    mDescriptions = battle->AllDescriptions();
    mWatch = std::make_unique<BattleWatch>(*mDescriptions, nullptr);
    mFinished = false;
    // After the machine's own handler, with the battle's last tick still there.
    nest->SubscribeBattleFinished([this, nest](const Shared::Meta::BattleResult& result) {
      // The subscription stays after Lines has cleared mNest, so a finish that comes for a nest no
      // longer watched is passed over.
      if (mNest != nest || mWatch == nullptr) return;
      mWatch->Observe(*nest);
      mWatch->TakeFigures(*nest, false);
      mWatch->SetResult(CopyOfResult(result));
      mFinished = true;
    });
  }
  // Once finished, the handler has already made the last observation.
  if (!mFinished) mWatch->Observe(*nest);
}

std::string AppBattleReport::Lines(const std::string& mission) {
  if (mWatch == nullptr || !mFinished || !mWatch->HasResult()) return {};
  const Shared::Battle::Trusted::PveBattleOutcome outcome = mWatch->Outcome(true, mStars, {});
  ReportContext report;
  report.Descriptions = mDescriptions;
  report.Mission = mission;
  report.Seed = Client::CoreLoop::NestServicesOrDefaults().Seed.value_or(0);
  report.ReplayPath = mWatch->ReplayPath();
  // The outcome and the replay path are read from the watch above, before it goes.
  mWatch.reset();
  mReported = mNest;
  mNest = nullptr;
  return ResultLines(outcome, report) + UnitTable(outcome);
}

}  // namespace ClientApp
