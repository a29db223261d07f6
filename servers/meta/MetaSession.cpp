/*
 * Binds a connection's meta declarations to the tap and the rules, and sends the server's pushes.
 * ConstructProtocol has Setup put a processor on the declarations; from then on a request goes
 * through Answer, which takes the tap's decision first, then the rules' answer, then an empty
 * plain reply. One-way messages go through Take to the tap and the rules. The pushes refuse once
 * the session has stopped or while it has no declarations. What happens is noted through the
 * service, which also wakes its waiters.
 */
#include "servers/meta/MetaSession.h"

#include "log/Log.h"
#include "serializer/binary/DataWriter.h"
#include "servers/meta/MetaService.h"

namespace Servers::Meta {

using NewProtocol::AckRawServerProtocol;

MetaSession::MetaSession(MetaService& service, int32_t keyNumber, int64_t playerId)
    : mService(service), mKeyNumber(keyNumber), mPlayerId(playerId), mChanges(service.SharedChanges()) {
  // The signal is shared: a transport's thread may end a session after the
  // service that made it has stopped waiting.
  Stopped.Add([changes = mChanges, this] {
    mStopped.store(true);
    changes->Notify();
  });
}

MetaSession::~MetaSession() = default;

// Gives no bytes when the session has no factory. The const_cast is there because DataWriter takes
// the factory by non-const reference.
std::vector<uint8_t> MetaSession::Write(Serializer::IDataStruct& model) const {
  if (Factory() == nullptr) return {};
  Serializer::DataWriter writer(const_cast<Serializer::IDataStructFactory&>(*Factory()));
  model.Serialize(writer);
  return writer.ToArray();
}

// True means the update was handed to Send, not that the client has it. The note comes first, so
// the tap reads the push before anything the client does about it.
bool MetaSession::PushItems(Shared::ArvMeta::Items::ItemsUpdate& update) {
  MetaYalProtocol* p = Declarations();
  if (p == nullptr || HasStopped()) return false;
  mService.Note("push ItemsUpdated part " + std::to_string(update.PartNum) + "/" + std::to_string(update.MaxPartNum) +
                " of " + std::to_string(update.Items.size()));
  p->ItemsUpdated.Send(update);
  return true;
}

bool MetaSession::PushMail(::Meta::Common::Yal::MailMessages::MailMessagesUpdates& update) {
  MetaYalProtocol* p = Declarations();
  if (p == nullptr || HasStopped()) return false;
  mService.Note("push MailMessagesUpdate of " + std::to_string(update.List.size()));
  p->MailMessages.MailMessagesUpdate.Send(update);
  return true;
}

bool MetaSession::EnterPlayer() {
  MetaYalProtocol* p = Declarations();
  if (p == nullptr || HasStopped()) return false;
  mService.Note("push OnEnterPlayer");
  EnterPlayerEvent event;
  p->OnEnterPlayer.Send(event);
  return true;
}

// Noted before the test, unlike the other pushes, so an attempt on a stopped session shows too.
bool MetaSession::CloseConnection(Shared::Protocol::CloseConnectionReason reason, const std::string& text) {
  MetaYalProtocol* p = Declarations();
  mService.Note("push CloseConnection " + std::to_string(int32_t(reason)) + " " + text);
  if (p == nullptr || HasStopped()) return false;
  std::unique_ptr<Shared::Protocol::CloseConnection> message = Shared::Protocol::CloseConnection::create(reason, text);
  p->CloseConnection.Send(*message);
  return true;
}

std::unique_ptr<NewProtocol::Protocol> MetaSession::ConstructProtocol() {
  auto protocol = std::make_unique<MetaYalProtocol>();
  // The processors must be in place before the protocol is handed over, or an early request would
  // find none.
  Setup(*protocol);
  return protocol;
}

void MetaSession::OnClientConnected() {
  mConnected.store(true);
  // Note already wakes the waiters, and mConnected is set by now: WaitConnected can return before
  // the rules have pushed the player's opening state.
  mService.Note("connected key#" + std::to_string(mKeyNumber));
  if (IMetaRules* rules = mService.Rules()) rules->OnPlayerConnected(*this);
  mChanges->Notify();
}

// Answers a request in two steps. On arrival the tap's reply only settles whether to answer now,
// later (Held) or not at all (None); the `answer` closure then asks the tap again and acts on that
// second reply. A request answered at once therefore calls ReplyFor twice, which matters to a tap
// that counts its calls or scripts them in turn.
template <class TRequest, class TResponse>
void MetaSession::Answer(NewProtocol::RRDecl<TRequest, TResponse>& decl) {
  decl.SetProcessor([this, &decl](std::unique_ptr<NewProtocol::IRequest<TRequest, TResponse>> request) {
    const std::string name = decl.Name();
    IMetaTap* tap = mService.Tap();
    mService.Note("request " + name);
    if (tap != nullptr && Factory() != nullptr) tap->Request(name, Write(request->Data()));
    const TapReply reply = tap != nullptr ? tap->ReplyFor(name) : TapReply{};
    // Shared, because Hold takes a std::function, which must be copyable; a closure owning a
    // unique_ptr is not.
    std::shared_ptr<NewProtocol::IRequest<TRequest, TResponse>> held(std::move(request));
    // A held answer outlives nothing: a session gone by then answers no more.
    std::weak_ptr<MetaSession> self = std::static_pointer_cast<MetaSession>(shared_from_this());
    auto answer = [name, held, self] {
      const std::shared_ptr<MetaSession> alive = self.lock();
      if (!alive || alive->HasStopped()) return;
      IMetaTap* now = alive->mService.Tap();
      // The reply in force now: a request held earlier fails if the tap has since changed to
      // Failure. Held or None at this point no longer delays or silences anything; it goes to the
      // rules as Rules does.
      const TapReply decided = now != nullptr ? now->ReplyFor(name) : TapReply{};
      if (decided.Reply == TapReply::Kind::Failure) {
        held->Fail(decided.Failure);
        return;
      }
      if (decided.Reply == TapReply::Kind::Answer) {
        // A missing Build, a null model or one of another type ends in the plain reply below,
        // without asking the rules.
        std::unique_ptr<Serializer::IDataStruct> built = decided.Build ? decided.Build() : nullptr;
        if (auto* typed = dynamic_cast<TResponse*>(built.get())) {
          held->Response(typed);
          return;
        }
      } else if (IMetaRules* rules = alive->mService.Rules()) {
        std::optional<RuleReply> ruled = rules->Answer(*alive, name, held->Data());
        // A failure text wins even when the rules also filled in an answer.
        if (ruled && !ruled->Failure.empty()) {
          held->Fail(ruled->Failure);
          return;
        }
        if (ruled) {
          if (auto* typed = dynamic_cast<TResponse*>(ruled->Answer.get())) {
            held->Response(typed);
            return;
          }
          Shared::Log::e("MetaSession: the rules answered '{0}' with a reply of another kind", name);
        }
      }
      // Reached without an error when there are no rules or they returned none; the
      // default-constructed reply keeps the client from waiting.
      TResponse plain;
      held->Response(&plain);
    };
    switch (reply.Reply) {
      case TapReply::Kind::None:
        // The client gets neither a reply nor a failure from here.
        return;
      case TapReply::Kind::Held:
        // `tap` cannot be null here: without one the reply is the default, Rules.
        tap->Hold(name, std::move(answer));
        return;
      default:
        answer();
    }
  });
}

// The tap sees a message before the rules but cannot hold it back from them. A null message is
// noted by name and goes no further.
template <class TMessage>
void MetaSession::Take(NewProtocol::C2SMessageDecl<TMessage>& decl) {
  decl.SetProcessor([this, &decl](std::unique_ptr<TMessage> message) {
    const std::string& name = decl.Name();
    mService.Note("message " + name);
    if (message == nullptr) return;
    if (IMetaTap* tap = mService.Tap()) tap->Message(name, *message);
    if (IMetaRules* rules = mService.Rules()) rules->OnMessage(*this, name, *message);
  });
}

// A declaration missing from this list gets no processor here, so neither the tap nor the rules
// would hear of it. The template takes the request and reply types from each declaration.
void MetaSession::Setup(MetaYalProtocol& p) {
  Answer(p.Heroes.CompleteHeroLevelUp);
  Answer(p.Heroes.EquipHeroSkin);
  Answer(p.Heroes.ForceCompleteHeroLevelUp);
  Answer(p.Heroes.FreeHeroBuildingSlot);
  Answer(p.Heroes.HeroEquip);
  Answer(p.Heroes.HeroUnEquip);
  Answer(p.Heroes.ResetHeroLevels);
  Answer(p.Heroes.StartHeroGradeUp);
  Answer(p.Heroes.StartHeroLevelUp);
  Answer(p.Heroes.UnEquipSkin);
  Answer(p.Equipment.CompleteEquipmentGradeUp);
  Answer(p.Equipment.CompleteEquipmentLevelUp);
  Answer(p.Equipment.ConstructEquipment);
  Answer(p.Equipment.DeconstructEquipment);
  Answer(p.Equipment.ForceCompleteEquipmentLevelUp);
  Answer(p.Equipment.StartEquipmentGradeUp);
  Answer(p.Equipment.StartEquipmentLevelUp);
  Answer(p.Buildings.CompleteBuildingGradeUp);
  Answer(p.Buildings.ForceCompleteBuildingGradeUp);
  Answer(p.Buildings.StartBuildingGradeUp);
  Answer(p.HeroTasks.CollectRewardFromHeroTask);
  Answer(p.HeroTasks.ForceCompleteHeroTask);
  Answer(p.HeroTasks.ForceReRollHeroTasks);
  Answer(p.HeroTasks.StartExecutingHeroTask);
  Answer(p.StoryMissions.CollectActReward);
  Answer(p.StoryMissions.CompleteStoryMission);
  Answer(p.StoryMissions.StartStoryMission);
  Answer(p.DailyMissions.CompleteDailyMission);
  Answer(p.DailyMissions.ForceAddChain);
  Answer(p.DailyMissions.StartDailyMission);
  Answer(p.TowerMissions.CompleteTowerMission);
  Answer(p.TowerMissions.ReviveHeroesTower);
  Answer(p.TowerMissions.StartTowerMission);
  Answer(p.TowerMissions.TakeTowerMissionDailyReward);
  Answer(p.TowerMissions.TakeTowerMissionOneTimeReward);
  Answer(p.Craft.CancelCraftOrder);
  Answer(p.Craft.CompleteCraftOrder);
  Answer(p.Craft.ForceCompleteCraftOrder);
  Answer(p.Craft.StartCraftOrder);
  Answer(p.RewardedVideo.FinishedWatching);
  Answer(p.AsyncPvpArena.AsyncPvpArenaForceGenerateEnemies);
  Answer(p.AsyncPvpArena.BuyTicket);
  Answer(p.AsyncPvpArena.FinishAsyncPvpArena);
  Answer(p.AsyncPvpArena.ForceRerollShopSlots);
  Answer(p.AsyncPvpArena.GetLeaderBoard);
  Answer(p.AsyncPvpArena.GetPlayerInfo);
  Answer(p.AsyncPvpArena.PurchaseItemInShop);
  Answer(p.AsyncPvpArena.ReceiveReshuffleReward);
  Answer(p.AsyncPvpArena.SetAsyncPvpArenaSelectedHeroes);
  Answer(p.AsyncPvpArena.StartAsyncPvpArenaBattle);
  Answer(p.Quests.CollectQuestRewards);
  Answer(p.Quests.ForceCompleteQuest);
  Answer(p.GameEvents.BattlePassCollectReward);
  Answer(p.GameEvents.CollectGameEvent);
  Answer(p.GameEvents.CollectRewads);
  Answer(p.GameEvents.CompleteCoopBattle);
  Answer(p.GameEvents.FindCoopBattle);
  Answer(p.GameEvents.HalloweenCompleteMission);
  Answer(p.GameEvents.HalloweenRevive);
  Answer(p.GameEvents.HalloweenStartMission);
  Answer(p.GameEvents.ReviveHero);
  Answer(p.GameEvents.StopCoopBattleSearching);
  Answer(p.Runes.ExtractRune);
  Answer(p.Runes.FeedRune);
  Answer(p.Runes.FuseRunes);
  Answer(p.Runes.InsertRune);
  Answer(p.AggregatorMissions.CompleteMission);
  Answer(p.AggregatorMissions.GetLeaderBoard);
  Answer(p.AggregatorMissions.StartMission);
  Answer(p.RewardBar.CollectReward);
  Answer(p.BattlePass.CollectReward);
  Answer(p.MailMessages.CollectReward);
  Answer(p.MailMessages.Read);
  Answer(p.AcceptOffer);
  Answer(p.Cheat);
  Answer(p.CollectAndOpenContainers);
  Answer(p.CollectMinedResources);
  Answer(p.CollectPack);
  Answer(p.CoopBattle);
  Answer(p.FoundersPackSetName);
  Answer(p.GetPayKarmaCount);
  Answer(p.GetServerTime);
  Answer(p.GetState);
  Answer(p.GetTowerMissionsLeaderBoardInfo);
  Answer(p.OpenContainers);
  Answer(p.PurchaseItemInStore);
  Answer(p.RenamePlayer);
  Answer(p.StartMining);
  Answer(p.SteppedContainerOpen);
  Answer(p.StopMining);
  Take(p.UpdatePlayerClientInfo);
  Take(p.TutorialCompleted);
  Take(p.BattleRequest);
  // Only noted: the rules are not told, and mStopped is set by the Stopped event, not here.
  p.Disconnect.SetProcessor([this](std::unique_ptr<NewProtocol::DisconnectMessage> message) {
    mService.Note("message Disconnect " + (message ? message->Reason() : std::string()));
  });
}

}  // namespace Servers::Meta
