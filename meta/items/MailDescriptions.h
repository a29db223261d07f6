#pragma once

// In-game mail: the "MailMessagesDb" database of mail types and templates,
// the ids a leaderboard reward mail uses, and the level compensation table
// "SoftLaunchCompensationDb" the server reads.

#include <cstdint>
#include <string>

#include "battle/common/descriptions/DescriptionBase.h"
#include "meta/database/Drops.h"

namespace Shared::CommonData::Yal {

namespace MailMessages {

// A mail type (type id 673).
class MailMessageTypeDescription final : public DescriptionBase {
 public:
  MailMessageTypeDescription() = default;
  std::string Icon;
  float Order = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// A mail template (type id 674).
class MailMessageTemplateDescription final : public DescriptionBase {
 public:
  MailMessageTemplateDescription() = default;
  bool DeleteOnCollectReward = false;
  int64_t TimeToLiveSeconds = 0;
  std::string TitleKey;
  std::string TextKey;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The top model of "MailMessagesDb" (type id 675).
class MailMessagesDataContainer final : public Serializer::IDataStruct {
 public:
  RecordList<MailMessageTypeDescription> Types;
  RecordList<MailMessageTemplateDescription> Templates;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The mail database, file "MailMessagesDb"; its maps are read-only.
class MailMessagesDescriptions final : public TolvaneDataContainerDescriptions<MailMessagesDataContainer> {
 public:
  MailMessagesDescriptions() = default;
  const HashDictionary<int16_t, const MailMessageTypeDescription*>& Types() const { return mTypes; }
  const HashDictionary<int16_t, const MailMessageTemplateDescription*>& Templates() const { return mTemplates; }
  std::string FileName() const override { return "MailMessagesDb"; }

 protected:
  void InitFromContainer(ContainerField container) override;
  void Clear() override;

 private:
  HashDictionary<int16_t, const MailMessageTypeDescription*> mTypes;
  HashDictionary<int16_t, const MailMessageTemplateDescription*> mTemplates;
};

}  // namespace MailMessages

namespace AggregatorMissions {

// The mail type and template of a leaderboard reward mail (type id 685).
class AggregatorMissionsLeaderBoardRewardMailMessageDescription final : public Serializer::IDataStruct {
 public:
  int16_t TypeId = 0;
  int16_t TemplateId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

}  // namespace AggregatorMissions

using AggregatorMissions::AggregatorMissionsLeaderBoardRewardMailMessageDescription;

// Compensation bundles (type id 535): a record kind of the files with no
// fields.
class SoftLaunchCompensationBundlesDescription final : public Serializer::IDataStruct {
 public:
  bool Serialize(Serializer::IBinarySerializer&) override { return true; }
};

// What players from an account level on receive (type id 536).
class SoftLaunchCompensationLevelDescription final : public DescriptionBase {
 public:
  SoftLaunchCompensationLevelDescription() = default;
  int32_t MinLevel = 0;
  std::unique_ptr<Yal::DropItems> DropItems;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The top model of "SoftLaunchCompensationDb" (type id 537).
class SoftLaunchCompensationContainer final : public Serializer::IDataStruct {
 public:
  RecordList<SoftLaunchCompensationLevelDescription> LevelDescriptions;
  bool Serialize(Serializer::IBinarySerializer& dst) override;
};

// The compensation table, file "SoftLaunchCompensationDb" (read by the
// server): the container's list itself.
class SoftLaunchCompensationDescriptions final
    : public TolvaneDataContainerDescriptions<SoftLaunchCompensationContainer> {
 public:
  SoftLaunchCompensationDescriptions() = default;
  PtrListView<SoftLaunchCompensationLevelDescription> LevelDescriptions() const {
    if (!Container()) return {};
    return PtrListView<SoftLaunchCompensationLevelDescription>(Container()->LevelDescriptions);
  }
  std::string FileName() const override { return "SoftLaunchCompensationDb"; }

 protected:
  void InitFromContainer(ContainerField container) override { SetContainer(std::move(container)); }
  void Clear() override {}
};

}  // namespace Shared::CommonData::Yal
