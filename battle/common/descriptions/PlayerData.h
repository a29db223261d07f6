#pragma once

// What each participant brings into a battle: the player (name, level,
// account, group, rating) and the heroes the player fields (description,
// skin, level, runes, battle items, optional AI configuration, starting
// health share, equipped items), mapped by role. A set travels between
// peers inside battle descriptions and in replays, so reading is strict:
// a bad count or a repeated role fails the read and leaves the set as it was.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/BattleTopology.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/MetaRecords.h"
#include "core/collections/HashDictionary.h"
#include "serializer/binary/IBinarySerializer.h"

namespace Shared::Battle::Common {

class Descriptions;
class UnitDescription;

enum class AccountType : uint8_t { Base = 0, Trial = 1, Premium = 2, Supervisor = 3 };

// The member's name, or the number for a value of no member.
std::string ToString(AccountType type);

class PlayerItem final : public Serializer::IDataStruct {
 public:
  static constexpr int16_t DEFAULT_SPECIAL_ITEM = 115;

  PlayerItem() = default;
  explicit PlayerItem(int16_t itemId) : ItemId(itemId) {}

  int16_t ItemId = 0;
  bool Serialize(Serializer::IBinarySerializer& dst) override {
    dst.Add(ItemId);
    return true;
  }
};

class MetaRpgParam final : public Serializer::IDataStruct {
 public:
  MetaRpgParam() = default;
  MetaRpgParam(int16_t parameter, float value) : RpgParameter(Common::RpgParameter(parameter)), Value(value) {}

  Common::RpgParameter RpgParameter = Common::RpgParameter::MaxHealth;
  float Value = 0.0f;

  // The statistic as a signed 16-bit value, then the value.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // The battle bonuses of meta stats (ids without a battle statistic left
  // out), in the map's order; with needCalc the health and attack damage
  // grow by their percentage stats.
  static std::vector<std::unique_ptr<MetaRpgParam>> Map(const HashDictionary<int16_t, float>& rpgParams,
                                                        bool needCalc);
};

class PlayerItems final : public Serializer::IDataStruct {
 public:
  std::unique_ptr<PlayerItem> Hero;
  std::unique_ptr<PlayerItem> WeaponFirst;
  std::unique_ptr<PlayerItem> WeaponSecond;
  std::unique_ptr<PlayerItem> Special;
  std::vector<std::unique_ptr<MetaRpgParam>> RpgParams;
  std::vector<std::unique_ptr<AbilityLevel>> AdditionalPassiveAbilities;

  bool Serialize(Serializer::IBinarySerializer& dst) override;
  void GetInfo(std::string& strb) const;
};

class PlayerHero final : public Serializer::IDataStruct {
 public:
  // The smallest record: no items, no arrays, no AI configuration.
  static constexpr int32_t MIN_WIRE_SIZE = 14;

  PlayerHero() = default;
  // Asserts "Invalid HeroId" for an id of 0 or less; the health share is
  // clamped to -1 .. 1.
  PlayerHero(int16_t heroId, int16_t skinId, int16_t level, std::optional<std::vector<uint8_t>> runes,
             std::optional<std::vector<int16_t>> battleItemsPreset, std::unique_ptr<AiConfiguration> aiConfig,
             std::unique_ptr<Common::PlayerItems> playerItems, float healthCoeff);

  std::unique_ptr<Common::PlayerItems> PlayerItems;

  int16_t HeroId() const { return mHeroId; }
  int16_t SkinId() const { return mSkinId; }
  int16_t HeroLevel() const { return mHeroLevel; }
  const std::optional<std::vector<uint8_t>>& Runes() const { return mRunes; }
  const std::optional<std::vector<int16_t>>& BattleItemsPreset() const { return mBattleItemsPreset; }
  float HealthCoeff() const { return mHealthCoeff; }
  float HealthCoeffAtBattleEnd() const { return mHealthCoeffAtBattleEnd; }
  int32_t TotalDamageAtBattleEnd() const { return mTotalDamageAtBattleEnd; }
  int32_t TotalHealAtBattleEnd() const { return mTotalHealAtBattleEnd; }
  const AiConfiguration* AiConfig() const { return mAiConfig.get(); }
  void SetHeroId(int16_t v) { mHeroId = v; }
  void SetSkinId(int16_t v) { mSkinId = v; }
  void SetHeroLevel(int16_t v) { mHeroLevel = v; }
  void SetRunes(std::optional<std::vector<uint8_t>> v) { mRunes = std::move(v); }
  void SetBattleItemsPreset(std::optional<std::vector<int16_t>> v) { mBattleItemsPreset = std::move(v); }
  void SetHealthCoeff(float v) { mHealthCoeff = v; }
  void SetHealthCoeffAtBattleEnd(float v) { mHealthCoeffAtBattleEnd = v; }
  void SetTotalDamageAtBattleEnd(int32_t v) { mTotalDamageAtBattleEnd = v; }
  void SetTotalHealAtBattleEnd(int32_t v) { mTotalHealAtBattleEnd = v; }
  // 0 when the items or the slot are missing.
  int16_t HeroItemId() const;
  int16_t WeaponItemId() const;
  int16_t SpecialItemId() const;

  // An AI configuration is read by the reader the AI layer registered; a
  // record that carries one while none is registered fails the read
  // (Shared::InvalidDataException).
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  std::string GetInfo(const Descriptions* descriptions) const;
  void GetHeroInfo(const UnitDescription* desc, std::string& strb) const;
  void RunesInfo(const UnitDescription* desc, std::string& strb) const;
  std::string ToString() const { return GetInfo(nullptr); }

 private:
  int16_t mHeroLevel = 0;
  int16_t mHeroId = 0;
  int16_t mSkinId = 0;
  std::optional<std::vector<uint8_t>> mRunes;
  std::optional<std::vector<int16_t>> mBattleItemsPreset;
  float mHealthCoeff = 0.0f;
  float mHealthCoeffAtBattleEnd = 0.0f;
  int32_t mTotalDamageAtBattleEnd = 0;
  int32_t mTotalHealAtBattleEnd = 0;
  std::unique_ptr<AiConfiguration> mAiConfig;
};

class PlayerData final : public Serializer::IDataStruct {
 public:
  // The smallest record: empty texts, no heroes.
  static constexpr int32_t MIN_WIRE_SIZE = 36;

  PlayerData() = default;
  // The texts may be null (no name, no Facebook id, no e-mail, no league),
  // which the wire keeps apart from empty. Without `facebookEmail` the
  // e-mail is null.
  PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
             std::vector<std::unique_ptr<PlayerHero>> heroes, int32_t groupId, int32_t groupSize,
             std::optional<std::string> facebookId, int32_t sessionOrderId, int32_t wins, int32_t defeats,
             int32_t leaves, std::optional<int32_t> divisionIndex, std::optional<std::string> league);
  PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
             std::vector<std::unique_ptr<PlayerHero>> heroes, int32_t groupId, int32_t groupSize,
             std::optional<std::string> facebookId, std::optional<std::string> facebookEmail, int32_t sessionOrderId,
             int32_t wins, int32_t defeats, int32_t leaves, std::optional<int32_t> divisionIndex,
             std::optional<std::string> league);
  PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
             std::unique_ptr<PlayerHero> hero, int32_t groupId, int32_t groupSize,
             std::optional<std::string> facebookId, int32_t sessionOrderId, int32_t wins, int32_t defeats,
             int32_t leaves, std::optional<int32_t> divisionIndex, std::optional<std::string> league);

  // Level 1, account Base, no group, no Facebook id, an empty (not null)
  // Facebook e-mail, no rating.
  static std::unique_ptr<PlayerData> CreatePlayerData(std::vector<std::unique_ptr<PlayerHero>> selectedHeroes,
                                                      std::optional<std::string> playerName);

  const std::optional<std::string>& Name() const { return mName; }
  int16_t PlayerLevel() const { return mPlayerLevel; }
  int16_t SelectedHero() const { return mSelectedHero; }
  int16_t HeroSkinId() const { return mHeroSkinId; }
  const std::vector<std::unique_ptr<PlayerHero>>& Heroes() const { return mHeroes; }
  std::vector<std::unique_ptr<PlayerHero>>& Heroes() { return mHeroes; }
  int32_t GroupId() const { return mGroupId; }
  int32_t GroupSize() const { return mGroupSize; }
  int32_t SessionOrderId() const { return mSessionOrderId; }
  int32_t SyncPvpWins() const { return mSyncPvpWins; }
  int32_t SyncPvpDefeats() const { return mSyncPvpDefeats; }
  int32_t SyncPvpLeaves() const { return mSyncPvpLeaves; }
  Common::AccountType AccountType() const { return mAccountType; }
  const std::optional<int32_t>& DivisionIndex() const { return mDivisionIndex; }
  const std::optional<std::string>& League() const { return mLeague; }

  // The first hero also becomes the selected one.
  void AddHero(std::unique_ptr<PlayerHero> hero);
  PlayerHero* GetPlayerHero(int16_t heroId) const;
  // The league name directly followed by the division; empty without either.
  std::string GetLeagueDivision() const;

  // The Facebook e-mail travels as it is held, null or a text; a read keeps
  // whether a peer sent one, but never the address itself (a text read
  // becomes empty), so that no e-mail address is passed on.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // "[Name: {0}, Lvl: {1}, Acc: {2}, Heroes: {3}]"
  std::string GetInfo(const Descriptions* descriptions) const;
  std::string ToString() const { return GetInfo(nullptr); }

 private:
  std::optional<std::string> mName;
  int16_t mPlayerLevel = 0;
  int16_t mSelectedHero = -1;
  int16_t mHeroSkinId = -1;
  std::vector<std::unique_ptr<PlayerHero>> mHeroes;
  int32_t mGroupId = 0;
  int32_t mGroupSize = 0;
  std::optional<std::string> mFacebookId;
  std::optional<std::string> mFacebookEmail;
  int32_t mSessionOrderId = 0;
  int32_t mSyncPvpWins = 0;
  int32_t mSyncPvpDefeats = 0;
  int32_t mSyncPvpLeaves = 0;
  Common::AccountType mAccountType = Common::AccountType::Base;
  std::optional<int32_t> mDivisionIndex;
  std::optional<std::string> mLeague;
};

class PlayerDataSet final : public Serializer::IDataStruct {
 public:
  using Map = HashDictionary<PlayerRole, std::unique_ptr<PlayerData>>;

  // In insertion order.
  const Map& PlayerHeroes() const { return mPlayerHeroes; }
  // A role already present raises Shared::ArgumentException.
  void Add(PlayerRole role, std::unique_ptr<PlayerData> data);
  PlayerData* GetPlayerRoleHeroes(PlayerRole role) const;
  std::vector<PlayerRole> PlayerRoles() const;
  std::vector<const PlayerData*> Players() const;
  // (role, hero) for every hero of every entry, in order.
  std::vector<std::pair<PlayerRole, const PlayerHero*>> GetHeroes() const;
  // The heroes of every entry of the role's team.
  std::vector<const PlayerHero*> GetTeamHeroes(PlayerRole role) const;

  // The entry count, then per entry the role's byte and the player's
  // record. A read goes into a new map that replaces the old one only when
  // the whole set was read: a negative count or one beyond the bytes left
  // (Shared::InvalidDataException), a repeated role
  // (Shared::ArgumentException) and any error of a record leave the set as
  // it was.
  bool Serialize(Serializer::IBinarySerializer& dst) override;

  // "HeroesSet:" and a line per entry: the role, " : " and the player.
  std::string GetInfo(const Descriptions* descriptions) const;
  std::string ToString() const { return GetInfo(nullptr); }

 private:
  Map mPlayerHeroes;
};

}  // namespace Shared::Battle::Common
