/*
 * Runs the campaign's start and completion requests and records finished tutorial stages. A start
 * leaves the mission and act in the player's state; the completion takes them from there, clears
 * them, and on a win updates the progress record, gives the drop and copies the best stars to the
 * story building. Tutorial stages are kept in the state first and then mirrored to the account
 * item, both when one is reported and on connecting.
 */
#include "servers/game/StoryRules.h"

#include <algorithm>

#include "log/Log.h"
#include "meta/missions/StoryMissionDescriptions.h"
#include "meta/models/CommonModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/CurrencyModels.h"
#include "meta/models/DailyMissionModels.h"
#include "meta/models/HeroModels.h"
#include "meta/models/PlayerModels.h"
#include "meta/models/StoryTowerModels.h"
#include "servers/game/Grants.h"

namespace Servers::Game {

namespace {

namespace Yal = Shared::CommonData::Yal;
namespace Common = Shared::Meta::Common;
using Shared::ArvMeta::Items::StoryMissionsBuildingItem;

// The campaign's mission of that uid, in any of the story data records.
const Yal::StoryMission* CampaignMission(const Yal::ItemsDescriptions& items, const std::string& missionUid) {
  // The first match wins when several records hold the same uid.
  for (const auto& [id, data] : items.StoryMissionsBuildingDataDescription) {
    if (data == nullptr) continue;
    for (const auto& mission : data->missions) {
      if (mission != nullptr && mission->MissionUid() == missionUid) return mission.get();
    }
  }
  return nullptr;
}

// Nothing is stored until the mission and the heroes have passed, so a refused start leaves an
// earlier one in place; an accepted start replaces it.
std::optional<Meta::RuleReply> StartStoryMission(RuleContext& context, const Serializer::IDataStruct& model) {
  // A cast to a reference throws on a model of another type, so this handler must stay registered
  // under the request it expects.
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

// The mission completed is the one kept at the start, not one named by the request.
std::optional<Meta::RuleReply> CompleteStoryMission(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto& request = dynamic_cast<const Common::CompleteStoryMissionRequest&>(model);
  auto response = std::make_unique<Common::CompleteStoryMissionRequest::Response>();
  // Set up front so that the NotStarted and lost replies also carry an empty reward instead of
  // null.
  response->Reward = std::make_unique<Shared::ArvMeta::ItemsDropData>();
  if (!context.State.StartedMission) {
    response->ResultCode = Common::CompleteStoryMissionResultCode::NotStarted;
    return Meta::RuleReply{std::move(response), {}};
  }
  // Copied before the resets below, which destroy the stored strings.
  const std::string missionUid = *context.State.StartedMission;
  const std::string actUid = context.State.StartedAct.value_or("");
  // Cleared for a win and a loss alike, so one start allows one completion and a repeated request
  // gets NotStarted.
  context.State.StartedMission.reset();
  context.State.StartedAct.reset();
  if (!request.IsWin) return Meta::RuleReply{std::move(response), {}};

  // A win counts as 1 to 3 stars: 0 becomes 1 and 5 becomes 3.
  const int32_t stars = std::clamp<int32_t>(request.Stars, 1, 3);
  StoryProgress* progress = context.State.StoryOf(missionUid);
  // Must be read before Completions is raised below, or the first-completion drop would never be
  // chosen.
  const bool first = progress == nullptr || progress->Completions == 0;
  if (progress == nullptr) {
    context.State.Story.push_back(StoryProgress{actUid, missionUid, 0, 0});
    // Taken again after push_back, which may move the list's elements.
    progress = &context.State.Story.back();
  }
  // Keeps the best result: 3 stars followed by a run with 2 stay 3.
  progress->Stars = uint8_t(std::max<int32_t>(progress->Stars, stars));
  ++progress->Completions;

  const Yal::StoryMission* mission = CampaignMission(context.ItemsDb, missionUid);
  const auto* drops = mission == nullptr ? nullptr
                      : first            ? mission->FirstCompleteDropItems()
                                         : mission->SecondCompleteDropItems();
  // Chosen by this run's stars, not by the best ones kept. Without a mission or a drop it stays
  // null, and GiveDrop answers that with an empty list.
  const Yal::DropItems* drop = drops != nullptr ? drops->GetDropItemsByStar(stars) : nullptr;
  response->Reward = GiveDrop(context, drop, "'" + missionUid + "'");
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
    // Copied from the progress record, so the building shows the best stars and not the last
    // run's.
    played->Stars = progress->Stars;
    context.Changed(*building);
  }
  return Meta::RuleReply{std::move(response), {}};
}

// The client reads the stages done from the account item: each kept stage
// is on it (also for a state kept before they were put there).
void StagesOnAccount(RuleContext& context) {
  // Only adds stages the account lacks: with 1, 2 and 3 kept and 1 and 2 shown, it appends 3.
  auto* account = context.State.FindFirst<Shared::ArvMeta::Items::AccountClientItem>();
  if (account == nullptr) return;
  std::vector<int16_t>& shown = account->CompletedTutorialStages;
  const size_t before = shown.size();
  for (int16_t stage : context.State.TutorialStages) {
    if (std::find(shown.begin(), shown.end(), stage) == shown.end()) shown.push_back(stage);
  }
  // The list can only grow here, so comparing sizes is enough to tell whether there is something
  // to report.
  if (shown.size() != before) context.Changed(*account);
}

// A stage reported twice is stored once, and the account is still brought up to date.
void TutorialCompleted(RuleContext& context, const Serializer::IDataStruct& model) {
  const auto& stage = dynamic_cast<const Common::CompletedTutorialStageRequest&>(model);
  std::vector<int16_t>& stages = context.State.TutorialStages;
  if (std::find(stages.begin(), stages.end(), stage.StageId) == stages.end()) stages.push_back(stage.StageId);
  StagesOnAccount(context);
}

}  // namespace

void RegisterStoryRules(RuleTable& rules) {
  rules.OnRequest("StoryMissions.StartStoryMission", StartStoryMission);
  rules.OnRequest("StoryMissions.CompleteStoryMission", CompleteStoryMission);
}

// The message handler gives no reply, unlike the story requests above.
void RegisterTutorialRules(RuleTable& rules) {
  rules.OnMessage("TutorialCompleted", TutorialCompleted);
  rules.OnConnect("tutorial", StagesOnAccount);
}

}  // namespace Servers::Game
