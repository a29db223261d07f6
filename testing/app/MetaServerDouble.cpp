#include "testing/app/MetaServerDouble.h"

#include <algorithm>

#include "core/buffer/MemoryBufferPools.h"
#include "core/bytes/ByteArray.h"
#include "core/bytes/PooledByteSegments.h"
#include "log/Log.h"
#include "meta/models/MetaCommands.h"
#include "meta/models/MetaModelNames.h"
#include "meta/models/MetaYalProtocolVersion.h"
#include "net/transport/StopReason.h"
#include "serializer/binary/DataWriter.h"

namespace Testing::App {

using NewProtocol::AckRawServerProtocol;

// The server end of one client on the meta declaration set.
class MetaDoubleSession final : public AckRawServerProtocol {
 public:
  MetaDoubleSession(MetaServerDouble* owner, int32_t keyNumber, std::shared_ptr<ProtocolTesting::Signal> changes)
      : mOwner(owner), mKeyNumber(keyNumber), mChanges(std::move(changes)) {
    Stopped.Add([this] {
      mStopped.store(true);
      mChanges->Notify();
    });
  }

  MetaYalProtocol* Declarations() const { return dynamic_cast<MetaYalProtocol*>(GetProtocol()); }
  bool IsConnectedToClient() const { return mConnected.load(); }
  bool HasStopped() const { return mStopped.load(); }
  int32_t KeyNumber() const { return mKeyNumber; }

  // A model written as the recorded requests are.
  std::vector<uint8_t> Write(Serializer::IDataStruct& model) {
    if (Factory() == nullptr) return {};
    Serializer::DataWriter writer(const_cast<Serializer::IDataStructFactory&>(*Factory()));
    model.Serialize(writer);
    return writer.ToArray();
  }

  // A typed frame of the item update declaration whose model bytes stop
  // half-way.
  bool SendCut() {
    MetaYalProtocol* p = Declarations();
    if (p == nullptr || Factory() == nullptr) return false;
    uint16_t id = 0;
    const auto& declarations = ProtocolDeclarations();
    for (size_t i = 0; i < declarations.size(); ++i) {
      if (declarations[i] == static_cast<NewProtocol::IDeclaration*>(&p->ItemsUpdated)) id = uint16_t(i);
    }
    Shared::ArvMeta::Items::ItemsUpdate update;
    update.PartNum = 0;
    update.MaxPartNum = 0;
    auto currency = std::make_unique<Shared::ArvMeta::Items::CurrencyItem>(Shared::ArvMeta::Items::ItemID(1), 13, 5, 1);
    update.Items.push_back(Shared::ArvMeta::Items::ItemUpdateContainer::Update(std::move(currency)));
    Serializer::DataWriter writer(const_cast<Serializer::IDataStructFactory&>(*Factory()));
    if (!update.Serialize(writer)) return false;
    std::vector<uint8_t> bytes = writer.ToArray();
    bytes.resize(bytes.size() / 2);
    auto* array = Shared::CollectableByteArraySegmentWrapper::CopyOf(
        Shared::ByteArraySegment::OfConst(bytes, 0, int32_t(bytes.size())));
    auto* buffer = Shared::Buffer::ConcurrentUsageMemoryBufferPool::Instance()->AllocateSelfHolding();
    buffer->PushAbstractArray(array, true);
    buffer->PushBoolean(true, true);
    buffer->PushUInt16(id, true);
    return DoSend(buffer) == Transport::SendResult::Ok;
  }

 protected:
  std::unique_ptr<NewProtocol::Protocol> ConstructProtocol() override {
    auto protocol = std::make_unique<MetaYalProtocol>();
    Setup(*protocol);
    return protocol;
  }
  Transport::AckUtils::ByteArray GetServerAckResponse() override { return {}; }
  void OnClientConnected() override {
    mConnected.store(true);
    mOwner->Note("connected key#" + std::to_string(mKeyNumber));
    mChanges->Notify();
  }

 private:
  template <class TRequest, class TResponse>
  void Answer(NewProtocol::RRDecl<TRequest, TResponse>& decl) {
    decl.SetProcessor([this, &decl](std::unique_ptr<NewProtocol::IRequest<TRequest, TResponse>> request) {
      const std::string name = decl.Name();
      mOwner->Note("request " + name);
      if (Factory() != nullptr) {
        // The request model as it arrived, written again for the test to compare.
        Serializer::DataWriter writer(const_cast<Serializer::IDataStructFactory&>(*Factory()));
        request->Data().Serialize(writer);
        mOwner->RecordRequest(name, writer.ToArray());
      }
      const MetaServerDouble::Script script = mOwner->ScriptOf(name);
      std::shared_ptr<NewProtocol::IRequest<TRequest, TResponse>> held(std::move(request));
      // A held answer outlives nothing: a session gone by then answers no more.
      std::weak_ptr<MetaDoubleSession> self = std::static_pointer_cast<MetaDoubleSession>(shared_from_this());
      auto answer = [owner = mOwner, name, held, self] {
        const std::shared_ptr<MetaDoubleSession> alive = self.lock();
        if (!alive || alive->HasStopped()) return;
        const MetaServerDouble::Script now = owner->ScriptOf(name);
        if (now.Kind == MetaServerDouble::ReplyKind::Failure) {
          held->Fail(now.Failure);
          return;
        }
        std::unique_ptr<Serializer::IDataStruct> built = now.Build ? now.Build() : nullptr;
        auto* typed = dynamic_cast<TResponse*>(built.get());
        if (typed != nullptr) {
          held->Response(typed);
          return;
        }
        TResponse plain;
        held->Response(&plain);
      };
      switch (script.Kind) {
        case MetaServerDouble::ReplyKind::None:
          return;
        case MetaServerDouble::ReplyKind::Held:
          mOwner->Hold(name, std::move(answer));
          return;
        default:
          answer();
      }
    });
  }

  void Setup(MetaYalProtocol& p) {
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
    p.UpdatePlayerClientInfo.SetProcessor(
        [this](std::unique_ptr<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> info) {
          mOwner->Note("message UpdatePlayerClientInfo");
          if (info) mOwner->RecordClientInfo(*info);
        });
    p.TutorialCompleted.SetProcessor(
        [this](std::unique_ptr<Shared::Meta::Common::CompletedTutorialStageRequest> stage) {
          mOwner->Note("message TutorialCompleted");
          if (stage) mOwner->RecordTutorialStage(stage->StageId);
        });
    p.BattleRequest.SetProcessor(
        [this](std::unique_ptr<Shared::Meta::Common::Pvp::FindBattleRequest> request) {
          mOwner->Note("message BattleRequest");
          if (request) {
            mOwner->RecordFindBattle(MetaServerDouble::FindBattle{request->HeroItemDescId, request->MissionId,
                                                                  request->BotsCount, request->StartBattle,
                                                                  request->Coop, request->Power});
          }
        });
    p.Disconnect.SetProcessor([this](std::unique_ptr<NewProtocol::DisconnectMessage> message) {
      mOwner->Note("message Disconnect " + (message ? message->Reason() : std::string()));
    });
  }

  MetaServerDouble* mOwner;
  int32_t mKeyNumber;
  std::shared_ptr<ProtocolTesting::Signal> mChanges;
  std::atomic<bool> mConnected{false};
  std::atomic<bool> mStopped{false};
};

namespace {

// The factory admits the keys the double issued.
class MetaDoubleFactory final : public NewProtocol::AckRawServerProtocolFactory<MetaYalProtocol> {
 public:
  MetaDoubleFactory(const NewProtocol::IModelsHashDB* table, std::unique_ptr<Transport::Abstractions::IAckRawServer> transport,
                    MetaServerDouble* owner)
      : NewProtocol::AckRawServerProtocolFactory<MetaYalProtocol>(table, std::move(transport)), mOwner(owner) {}

 protected:
  std::shared_ptr<AckRawServerProtocol> ConstructSSP(const Shared::ByteArraySegment& ackData, Shared::ILogger*) override {
    return mOwner->Admit(ackData);
  }

 private:
  MetaServerDouble* mOwner;
};

}  // namespace

MetaServerDouble::MetaServerDouble(Options options) : mOptions(std::move(options)) {
  Meta::Common::RegisterMetaModelNames();
  if (mOptions.OtherHash) {
    // The table a server of other models would have: one hash differs.
    mOtherTable = std::make_unique<NewProtocol::ModelsHashDB>();
    bool changed = false;
    for (const auto& [name, hash] : Network::Core::MetaYalProtocolVersion::TypeHashes().Entries()) {
      if (!changed && name == "Shared.ArvMeta.Items.ItemsUpdate") {
        mOtherTable->Add(name, std::string(32, '0'));
        changed = true;
      } else {
        mOtherTable->Add(name, hash);
      }
    }
  }
}

MetaServerDouble::~MetaServerDouble() { Stop(); }

bool MetaServerDouble::Start() {
  mServer = std::make_unique<ProtocolTesting::ProtocolTestServer>(mOptions.Chain + "|127.0.0.1:{port}");
  const NewProtocol::IModelsHashDB* table =
      mOtherTable ? static_cast<const NewProtocol::IModelsHashDB*>(mOtherTable.get())
                  : static_cast<const NewProtocol::IModelsHashDB*>(&Network::Core::MetaYalProtocolVersion::TypeHashes());
  mServer->ServeWith<MetaDoubleFactory>(table, this);
  return mServer->Start();
}

void MetaServerDouble::Stop() {
  if (mServer) mServer->Stop();
  mServer.reset();
}

std::string MetaServerDouble::ClientAddress() const { return mServer ? mServer->ClientAddress() : std::string(); }

std::string MetaServerDouble::IssueKey() {
  std::lock_guard<std::mutex> guard(mLock);
  const int32_t number = int32_t(mKeys.size()) + 1;
  // Distinct, not guessable from each other within a run.
  std::string key = "mk-" + std::to_string(number) + "-" + std::to_string(reinterpret_cast<uintptr_t>(this) % 100000) + "-" +
                    std::to_string(number * 7919 + 104729);
  mKeys[key] = number;
  return key;
}

std::shared_ptr<MetaDoubleSession> MetaServerDouble::Admit(const Shared::ByteArraySegment& ackData) {
  std::string key;
  if (ackData.IsValid() && ackData.Count() > 0) {
    key.assign(reinterpret_cast<const char*>(ackData.Array()->data() + ackData.Offset()), size_t(ackData.Count()));
  }
  std::shared_ptr<MetaDoubleSession> session;
  {
    std::lock_guard<std::mutex> guard(mLock);
    const auto it = mKeys.find(key);
    if (it == mKeys.end()) {
      ++mRefused;
      mJournal.push_back("refused an unknown key");
    } else {
      session = std::make_shared<MetaDoubleSession>(this, it->second, mChanges);
      mSessions.push_back(session);
      mJournal.push_back("admitted key#" + std::to_string(it->second));
    }
  }
  mChanges->Notify();
  return session;
}

void MetaServerDouble::SetScript(const std::string& declaration, Script script) {
  std::lock_guard<std::mutex> guard(mLock);
  mScripts[declaration] = std::move(script);
}

void MetaServerDouble::ScriptFailure(const std::string& declaration, std::string text) {
  Script script;
  script.Kind = ReplyKind::Failure;
  script.Failure = std::move(text);
  SetScript(declaration, std::move(script));
}

void MetaServerDouble::ScriptNone(const std::string& declaration) {
  Script script;
  script.Kind = ReplyKind::None;
  SetScript(declaration, std::move(script));
}

void MetaServerDouble::ScriptHeld(const std::string& declaration) {
  Script script;
  script.Kind = ReplyKind::Held;
  SetScript(declaration, std::move(script));
}

void MetaServerDouble::ClearScript(const std::string& declaration) {
  std::lock_guard<std::mutex> guard(mLock);
  mScripts.erase(declaration);
}

MetaServerDouble::Script MetaServerDouble::ScriptOf(const std::string& declaration) const {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mScripts.find(declaration);
  return it != mScripts.end() ? it->second : Script{};
}

void MetaServerDouble::Hold(const std::string& declaration, std::function<void()> answer) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    mHeld[declaration].push_back(std::move(answer));
  }
  mChanges->Notify();
}

size_t MetaServerDouble::ReleaseHeld(const std::string& declaration) {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard<std::mutex> guard(mLock);
    held.swap(mHeld[declaration]);
  }
  for (auto& answer : held) answer();
  return held.size();
}

size_t MetaServerDouble::HeldCount(const std::string& declaration) const {
  std::lock_guard<std::mutex> guard(mLock);
  const auto it = mHeld.find(declaration);
  return it != mHeld.end() ? it->second.size() : 0;
}

void MetaServerDouble::RecordTutorialStage(int16_t stageId) {
  std::lock_guard<std::mutex> lock(mLock);
  mTutorialStages.push_back(stageId);
}

std::vector<int16_t> MetaServerDouble::TutorialStages() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mTutorialStages;
}

void MetaServerDouble::RecordFindBattle(FindBattle request) {
  std::lock_guard<std::mutex> lock(mLock);
  mFindBattles.push_back(std::move(request));
}

std::vector<MetaServerDouble::FindBattle> MetaServerDouble::FindBattles() const {
  std::lock_guard<std::mutex> lock(mLock);
  return mFindBattles;
}

void MetaServerDouble::RecordRequest(const std::string& declaration, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> guard(mLock);
  mRequests.emplace_back(declaration, std::move(bytes));
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> MetaServerDouble::Requests() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mRequests;
}

size_t MetaServerDouble::RequestCount(const std::string& declaration) const {
  std::lock_guard<std::mutex> guard(mLock);
  size_t n = 0;
  for (const auto& [name, bytes] : mRequests) n += name == declaration ? 1 : 0;
  return n;
}

size_t MetaServerDouble::RequestsNaming(const std::string& part) const {
  std::lock_guard<std::mutex> guard(mLock);
  size_t n = 0;
  for (const auto& [name, bytes] : mRequests) n += name.find(part) != std::string::npos ? 1 : 0;
  return n;
}

void MetaServerDouble::Note(const std::string& line) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    mJournal.push_back(line);
  }
  mChanges->Notify();
}

void MetaServerDouble::RecordClientInfo(const Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest& info) {
  {
    std::lock_guard<std::mutex> guard(mLock);
    mClientInfos.push_back(info);
  }
  mChanges->Notify();
}

std::vector<std::string> MetaServerDouble::Journal() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mJournal;
}

std::vector<Shared::ArvMeta::PlayerData::UpdatePlayerClientInfoRequest> MetaServerDouble::ClientInfos() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mClientInfos;
}

size_t MetaServerDouble::RefusedConnections() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mRefused;
}

size_t MetaServerDouble::SessionCount() const {
  std::lock_guard<std::mutex> guard(mLock);
  return mSessions.size();
}

std::shared_ptr<MetaDoubleSession> MetaServerDouble::SessionAt(size_t index) const {
  std::lock_guard<std::mutex> guard(mLock);
  return index < mSessions.size() ? mSessions[index].lock() : nullptr;
}

bool MetaServerDouble::WaitConnected(size_t index) {
  return mChanges->WaitFor([&] {
    std::shared_ptr<MetaDoubleSession> session = SessionAt(index);
    return session && session->IsConnectedToClient();
  });
}

std::vector<uint8_t> MetaServerDouble::WriteAsRequests(Serializer::IDataStruct& model, size_t index) const {
  std::shared_ptr<MetaDoubleSession> session = SessionAt(index);
  return session ? session->Write(model) : std::vector<uint8_t>();
}

bool MetaServerDouble::WithSession(size_t index, const std::function<void(MetaYalProtocol&)>& send) {
  std::shared_ptr<MetaDoubleSession> session = SessionAt(index);
  if (!session || session->HasStopped() || session->Declarations() == nullptr) return false;
  send(*session->Declarations());
  return true;
}

bool MetaServerDouble::EnterPlayer(size_t index) {
  Note("push OnEnterPlayer");
  return WithSession(index, [](MetaYalProtocol& p) {
    EnterPlayerEvent event;
    p.OnEnterPlayer.Send(event);
  });
}

bool MetaServerDouble::PushPart(size_t index, Shared::ArvMeta::Items::ItemsUpdate& part) {
  Note("push ItemsUpdated part " + std::to_string(part.PartNum) + "/" + std::to_string(part.MaxPartNum) + " of " +
       std::to_string(part.Items.size()));
  return WithSession(index, [&](MetaYalProtocol& p) { p.ItemsUpdated.Send(part); });
}

bool MetaServerDouble::PushItems(size_t index,
                                 std::vector<std::unique_ptr<Shared::ArvMeta::Items::ItemUpdateContainer>> entries,
                                 uint8_t parts) {
  if (parts == 0) return false;
  const size_t each = (entries.size() + parts - 1) / parts;
  size_t next = 0;
  for (uint8_t part = 0; part < parts; ++part) {
    Shared::ArvMeta::Items::ItemsUpdate update;
    update.PartNum = part;
    update.MaxPartNum = uint8_t(parts - 1);
    for (size_t i = 0; i < each && next < entries.size(); ++i) update.Items.push_back(std::move(entries[next++]));
    if (!PushPart(index, update)) return false;
  }
  return true;
}

bool MetaServerDouble::CloseConnection(size_t index, Shared::Protocol::CloseConnectionReason reason,
                                       const std::string& text) {
  Note("push CloseConnection " + std::to_string(int32_t(reason)) + " " + text);
  return WithSession(index, [&](MetaYalProtocol& p) {
    std::unique_ptr<Shared::Protocol::CloseConnection> message = Shared::Protocol::CloseConnection::create(reason, text);
    p.CloseConnection.Send(*message);
  });
}

bool MetaServerDouble::DropConnection(size_t index) {
  std::shared_ptr<MetaDoubleSession> session = SessionAt(index);
  if (!session) return false;
  Note("drop key#" + std::to_string(session->KeyNumber()));
  session->Stop(Transport::StopReasons::TextFail::Make("double", "connection dropped"));
  return true;
}

bool MetaServerDouble::SendCutFrame(size_t index) {
  std::shared_ptr<MetaDoubleSession> session = SessionAt(index);
  if (!session) return false;
  Note("push a cut frame");
  return session->SendCut();
}

}  // namespace Testing::App
