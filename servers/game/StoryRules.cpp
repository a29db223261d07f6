#include "servers/game/StoryRules.h"

#include <algorithm>

#include "log/Log.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/CommonModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/StoryTowerModels.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Shared::ArvMeta::Items::CurrencyItem;
using Shared::ArvMeta::Items::StoryMissionsBuildingItem;

// The campaign's mission of that uid, in any of the story data records.
const Yal::StoryMission* CampaignMission(const Yal::ItemsDescriptions& items, const std::string& missionUid) {
  for (const auto& [id, data] : items.StoryMissionsBuildingDataDescription) {
    if (data == nullptr) continue;
    for (const auto& mission : data->missions) {
      if (mission != nullptr && mission->MissionUid() == missionUid) return mission.get();
    }
  }
  return nullptr;
}

// Adds `count` of currency `descId` to the player's, making the currency
// item when the player has none; its item id.
std::optional<ItemID> GiveCurrency(RuleContext& context, int16_t descId, int32_t count) {
  for (auto& entry : context.State.Items) {
    auto* currency = dynamic_cast<CurrencyItem*>(entry->Item.get());
    if (currency == nullptr || currency->DescId != descId) continue;
    const int64_t sum = int64_t(currency->Count()) + count;
    currency->SetCount(int32_t(std::min<int64_t>(sum, INT32_MAX)));
    context.Changed(*currency);
    return currency->ItemId;
  }
  Item& made = context.State.Add(std::make_unique<CurrencyItem>(ItemID::Invalid, descId, count, int16_t(1)));
  context.Changed(made);
  return made.ItemId;
}

std::optional<Meta::RuleReply> StartStoryMission(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto& request = dynamic_cast<const Common::StartStoryMissionRequest&>(model);
  if (CampaignMission(context.ItemsDb, request.MissionUid) == nullptr) {
    return Meta::RuleReply{nullptr, "no story mission '" + request.MissionUid + "' in the campaign"};
  }
  for (const ItemID& hero : request.HeroItemIds) {
    if (dynamic_cast<Shared::ArvMeta::Items::HeroItem*>(context.State.Find(hero)) == nullptr) {
      return Meta::RuleReply{nullptr, "the player owns no hero " + std::to_string(hero.mId)};
    }
  }
  context.State.StartedAct = request.ActUid;
  context.State.StartedMission = request.MissionUid;
  return Meta::RuleReply{std::make_unique<::Meta::Common::Yal::StartMissionResponse>(), {}};
}

std::optional<Meta::RuleReply> CompleteStoryMission(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto& request = dynamic_cast<const Common::CompleteStoryMissionRequest&>(model);
  auto response = std::make_unique<Common::CompleteStoryMissionRequest::Response>();
  response->Reward = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  if (!context.State.StartedMission) {
    response->ResultCode = Common::CompleteStoryMissionResultCode::NotStarted;
    return Meta::RuleReply{std::move(response), {}};
  }
  const std::string missionUid = *context.State.StartedMission;
  const std::string actUid = context.State.StartedAct.value_or("");
  context.State.StartedMission.reset();
  context.State.StartedAct.reset();
  if (!request.IsWin) return Meta::RuleReply{std::move(response), {}};

  const int32_t stars = std::clamp<int32_t>(request.Stars, 1, 3);
  StoryProgress* progress = context.State.StoryOf(missionUid);
  const bool first = progress == nullptr || progress->Completions == 0;
  if (progress == nullptr) {
    context.State.Story.push_back(StoryProgress{actUid, missionUid, 0, 0});
    progress = &context.State.Story.back();
  }
  progress->Stars = uint8_t(std::max<int32_t>(progress->Stars, stars));
  ++progress->Completions;

  const Yal::StoryMission* mission = CampaignMission(context.ItemsDb, missionUid);
  const auto* drops = mission == nullptr ? nullptr
                      : first            ? mission->FirstCompleteDropItems()
                                         : mission->SecondCompleteDropItems();
  const Yal::DropItems* drop = drops != nullptr ? drops->GetDropItemsByStar(stars) : nullptr;
  if (drop != nullptr) {
    for (const auto& item : drop->Items) {
      if (item == nullptr || item->Count <= 0) continue;
      if (!context.ItemsDb.Currencies.ContainsKey(item->ItemDescId)) {
        Shared::Log::w("MetaGame: the drop of '{0}' holds item {1}, which is no currency: left out", missionUid,
                       item->ItemDescId);
        continue;
      }
      if (std::optional<ItemID> id = GiveCurrency(context, item->ItemDescId, item->Count)) {
        response->Reward->Items.emplace_back(*id, item->Count);
      }
    }
  }
  // The best stars on the story building, as the campaign screens read them.
  if (auto* building = context.State.FindFirst<StoryMissionsBuildingItem>()) {
    Shared::ArvMeta::StoryMissions::StoryMission* played = nullptr;
    for (auto& entry : building->Missions) {
      if (entry != nullptr && entry->MissionUid == missionUid) played = entry.get();
    }
    if (played == nullptr) {
      building->Missions.push_back(std::make_unique<Shared::ArvMeta::StoryMissions::StoryMission>());
      played = building->Missions.back().get();
      played->ActUid = actUid;
      played->MissionUid = missionUid;
    }
    played->Stars = progress->Stars;
    context.Changed(*building);
  }
  return Meta::RuleReply{std::move(response), {}};
}

void TutorialCompleted(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto& stage = dynamic_cast<const Common::CompletedTutorialStageRequest&>(model);
  std::vector<int16_t>& stages = context.State.TutorialStages;
  if (std::find(stages.begin(), stages.end(), stage.StageId) == stages.end()) stages.push_back(stage.StageId);
  // The client knows the stages done from its account item: without them
  // there a later start plays the tutorial again.
  if (auto* account = context.State.FindFirst<Shared::ArvMeta::Items::AccountClientItem>()) {
    if (account->CompletedTutorialStages != stages) {
      account->CompletedTutorialStages = stages;
      context.Changed(*account);
    }
  }
}

}  // namespace

void RegisterStoryRules(RuleTable& rules) {
  rules.OnRequest("StoryMissions.StartStoryMission", StartStoryMission);
  rules.OnRequest("StoryMissions.CompleteStoryMission", CompleteStoryMission);
}

void RegisterTutorialRules(RuleTable& rules) { rules.OnMessage("TutorialCompleted", TutorialCompleted); }

}  // namespace Servers::Game
