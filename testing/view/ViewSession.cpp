/*
 * Runs a battle against the sample content by joining the client's state machine to a local battle
 * nest and a viewer over the rig. The machine asks the context for the nest and the view factory
 * for the viewer; both are handed over, while the session keeps raw pointers for tests to look
 * through. The exit handler clears those pointers. If the content or the rig fails to load, no
 * machine is made, Loaded() is false and Step does nothing.
 */
#include "testing/view/ViewSession.h"

#include <utility>
#include <vector>

#include "battle/common/descriptions/CommonResourcesFactory.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/descriptions/MapData.h"
#include "battle/common/descriptions/PlayerData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "battle/trusted/host/AsyncPveBattleHost.h"
#include "client/battle/world/ClientMessages.h"
#include "client/ui/battle/ViewSkins.h"
#include "client/ui/battle/ViewerHud.h"
#include "serializer/binary/DataReader.h"
#include "serializer/binary/DataWriter.h"
#include "serializer/factory/WireCopy.h"
#include "testing/TreePaths.h"
#include "testing/battle/TestWorld.h"

namespace Testing::View {

namespace Common = Shared::Battle::Common;
namespace CB = Client::Battle;
namespace Trusted = Shared::Battle::Trusted;


// The lobby's asynchronous PvE context for the first mission.
class ViewSession::Context final : public CB::IBattleSessionContext {
 public:
  Context(Trusted::PveBattleStart start, Mixed::AsyncNestServices services)
      : mStart(std::move(start)), mServices(std::move(services)) {}

  Common::BattleMode Mode() const override { return Common::BattleMode::AsyncPVE; }
  const Common::PlayerDataSet* AsyncPlayersData() const override { return nullptr; }

  // Returns null when there is no player hero, when the first hero has no data or when its copy
  // fails.
  std::unique_ptr<Shared::Battle::IBattleNest> CreateBattleNest(CB::IBattleEventListener& listener,
                                                                Mixed::IPVEBattleEventListener& pve,
                                                                Shared::Battle::ILogicInfoPresenterProxy& proxy) override {
    auto topology = Common::BattleTopologyExt::AsyncTopology(PLAYER, mStart.Mission->Type, 1, false);
    Trusted::AsyncPveBattleHost::ApplyMobCoefficients(*topology, *mStart.Mission, 2500, 7500, 7500, 1);
    // The role must be looked up before the topology is moved into the nest below.
    const Common::PlayerRole role = topology->FindPlayer(PLAYER);
    if (mStart.Players == nullptr || mStart.Players->PlayerHeroes().Count() == 0) return nullptr;
    // The first stored hero plays; the check above makes begin() valid to read.
    const auto& [stored, data] = *mStart.Players->PlayerHeroes().begin();
    (void)stored;
    if (data == nullptr) return nullptr;
    // The nest takes ownership of its players, so it gets a copy made through the serializer and
    // mStart keeps its own data.
    std::unique_ptr<Common::PlayerData> player = Serializer::WireCopy(*data);
    if (player == nullptr) return nullptr;
    auto players = std::make_unique<Common::PlayerDataSet>();
    players->Add(role, std::move(player));
    auto nest = Mixed::CreateAsyncPveBattleNest(PLAYER, Common::BattleScriptType::BattleScene_PVE_1,
                                                Common::MatchMakerBasketType::Common, *mStart.Mission,
                                                *mStart.Descriptions, std::move(players), std::move(topology),
                                                listener, pve, &proxy, 1, mServices);
    // Remembered before ownership passes to the caller; this pointer does not keep the nest alive.
    Nest = nest.get();
    return nest;
  }

  static constexpr Common::ClientId PLAYER = Common::ClientId(1);
  Mixed::AsyncPveBattleNest* Nest = nullptr;

 private:
  Trusted::PveBattleStart mStart;
  Mixed::AsyncNestServices mServices;
};

// Makes the one Viewer over the rig.
class ViewSession::Views final : public CB::IBattleViewFactory {
 public:
  // Holds a reference to the session, so the factory must not outlive it.
  explicit Views(ViewSession& session) : mSession(session) {}
  std::unique_ptr<CB::IBattleView> CreateView(Common::PlayerRole clientRole, const Common::PlayerDataSet& players,
                                              Common::BattleMode mode, const Common::MissionInfo& mission,
                                              const Common::IMapData& mapData) override {
    Client::Battle::View::ViewerEnvironment env = mSession.rig.Environment();
    // The HUD is optional: without it CreateHud stays as the rig's environment set it.
    if (mSession.mOptions.hud) {
      Client::Battle::View::ViewerHud::Options hud;
      hud.pool = &mSession.rig.pool;
      env.modules.CreateHud = Client::Battle::View::ViewerHud::Factory(hud);
    }
    auto view = std::make_unique<Client::Battle::View::Viewer>(clientRole, players, mode, mission, mapData, std::move(env));
    // Step needs the view for its late update, but the caller owns it, so a raw pointer is kept.
    mSession.mView = view.get();
    return view;
  }

 private:
  ViewSession& mSession;
};

ViewSession::ViewSession() : ViewSession(Options{}) {}

ViewSession::ViewSession(Options options)
    : mContent(CLIENT_CONTENT_DIR), mProvider(CLIENT_CONTENT_DIR), mOptions(options) {
  // This early return and the one below leave mMachine null, which is what Loaded() tests.
  if (!mContent.Loaded() || !rig.loaded()) return;
  Client::Battle::Untrusted::ExtendProtoModelsHelper::ExtendProtoModels();
  Client::Battle::Untrusted::ExtendProtoModelsHelperBP::ExtendProtoModelsBP();
  Trusted::PveBattleStart start = mContent.Start();
  if (start.Descriptions == nullptr) return;
  // Has to come before start is moved into the context.
  Client::Battle::View::ViewSkins::ReportUnitsWithoutSkins(*start.Descriptions);
  Mixed::AsyncNestServices services;
  // The resources and the clock are members of the session, lent to the nest by pointer.
  services.Resources = &mResources;
  services.Clock = &mClock;
  // A constant, so each session starts from the same seed.
  services.Seed = 7;
  mContext = std::make_unique<Context>(std::move(start), std::move(services));
  mViews = std::make_unique<Views>(*this);
  CB::BattleSessionServices session;
  session.Views = mViews.get();
  session.Templates = &rig.templates;
  mMachine = std::make_unique<CB::BattleStateMachine>(*mContext, session);
  // After an exit the view and nest pointers may no longer be valid, so they are dropped. mExited
  // also stops further steps and keeps the destructor from calling Destroy().
  mMachine->OnExit = [this](CB::ExitReason, const Common::MissionInfo*, const CB::PlayerFinishBattleInfo*) {
    mExited = true;
    mView = nullptr;
    mContext->Nest = nullptr;
  };
}

ViewSession::~ViewSession() {
  if (mMachine != nullptr && !mExited) mMachine->Destroy();
  // Reset by hand, so the machine goes while the context, the views and the rig it was built on
  // still exist.
  mMachine.reset();
}

bool ViewSession::Loaded() const { return mMachine != nullptr; }

// Null before the nest is created and after the battle has ended, so callers must check it.
Mixed::AsyncPveBattleNest* ViewSession::Nest() const { return mContext != nullptr ? mContext->Nest : nullptr; }

void ViewSession::Step(float seconds) {
  if (mMachine == nullptr || mExited) return;
  // Battle first, then the rig's frame, then the view's late update, so the late update comes
  // after both have moved on.
  mMachine->Update(seconds);
  rig.Frame(seconds);
  // Checked after Update, because the battle may end inside it and the exit handler then clears
  // mView; the rig still gets its frame in that step.
  if (mView != nullptr) mView->LateUpdate();
}

}  // namespace Testing::View
