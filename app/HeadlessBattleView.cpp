/*
 * Records a battle's result and, if set to leave at once, holds the continue callback back until
 * the next Update.
 */
#include "app/HeadlessBattleView.h"

namespace ClientApp {

void HeadlessBattleView::Continue() {
  if (OnContinueAfterBattleResults) OnContinueAfterBattleResults();
}

void HeadlessBattleView::FinishBattle(Shared::Battle::Common::PlayerResultType result) {
  mFinished = result;
  mLeave = mLeaveAtOnce;
}

void HeadlessBattleView::Update(float) {
  if (!mLeave) return;
  // Cleared first, so an Update made from inside the callback won't repeat it.
  mLeave = false;
  Continue();
}

std::unique_ptr<Client::Battle::IBattleView> HeadlessBattleViews::CreateView(
    Shared::Battle::Common::PlayerRole, const Shared::Battle::Common::PlayerDataSet&, Shared::Battle::Common::BattleMode,
    const Shared::Battle::Common::MissionInfo&, const Shared::Battle::Common::IMapData& map) {
  auto view = std::make_unique<HeadlessBattleView>(mStars, mLeaveAtOnce);
  // Borrowed pointer: the caller owns the view and decides how long it lives.
  mLast = view.get();
  mLastMap = &map;
  return view;
}

}  // namespace ClientApp
