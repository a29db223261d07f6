/*
 * Builds, serializes and prints the records of who enters a battle and with which heroes. The data
 * nests: a set maps roles to players, a player owns heroes, and a hero owns its items and an
 * optional AI configuration. Serialize walks that nesting from the outside in, and mostly the same
 * lines serve both directions, because Add writes its argument on a writer and overwrites it on a
 * reader; isReader() splits the paths where they differ. The order of the Add calls is therefore
 * the wire layout, and both peers must agree on it. The GetInfo methods follow the same nesting to
 * build text.
 */
#include "battle/common/descriptions/PlayerData.h"

#include <algorithm>

#include "battle/common/descriptions/Descriptions.h"
#include "core/Exceptions.h"
#include "core/NumberText.h"
#include "core/diag/Diagnostics.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/NullableTypesExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

namespace {

// Whether `count` records of at least `width` bytes each can still be read;
// serializers that are no byte readers cannot tell and are trusted.
bool CanReadRecords(Serializer::IBinarySerializer& dst, int32_t count, int32_t width) {
  auto* reader = dynamic_cast<Serializer::IDataReader*>(&dst);
  return !reader || reader->CanRead(count, width);
}

// Reads a record count and checks it before the caller loops or allocates on it. `width` is the
// smallest size of one record, so the test is a lower bound: 3 heroes of at least 14 bytes need 42
// bytes left. Passing it does not promise that the records themselves read well.
int32_t ReadCount(Serializer::IBinarySerializer& dst, int32_t width, const char* what) {
  int32_t count = 0;
  dst.Add(count);
  // The negative test comes first and also holds for serializers that are no byte readers, for
  // which CanReadRecords accepts every count.
  if (count < 0 || !CanReadRecords(dst, count, width)) {
    throw InvalidDataException(std::string("Can't read ") + what + ": " + std::to_string(count) +
                               " announced, beyond the data left");
  }
  return count;
}

}  // namespace

std::string ToString(AccountType type) {
  switch (type) {
    case AccountType::Base:
      return "Base";
    case AccountType::Trial:
      return "Trial";
    case AccountType::Premium:
      return "Premium";
    case AccountType::Supervisor:
      return "Supervisor";
  }
  // A value outside the listed members falls through the switch to here, so 7 gives "7".
  return std::to_string(int32_t(type));
}

// ---------------------------------------------------------------------------

bool MetaRpgParam::Serialize(Serializer::IBinarySerializer& dst) {
  // The enum is narrowed to its low 16 bits for the wire; going through unsigned types keeps the
  // bit pattern, so -1 stays -1. On a reader this start value is simply overwritten by Add.
  int16_t parameter = int16_t(uint16_t(uint32_t(RpgParameter)));
  dst.Add(parameter);
  // Runs in both directions: a reader stores what arrived, sign-extended, and a writer stores back
  // the narrowed value, which is the same number for anything that fits 16 bits.
  RpgParameter = Common::RpgParameter(int32_t(parameter));
  dst.Add(Value);
  return true;
}

std::vector<std::unique_ptr<MetaRpgParam>> MetaRpgParam::Map(const HashDictionary<int16_t, float>& rpgParams,
                                                             bool needCalc) {
  using CommonData::RpgParam;
  // Translates meta stat ids into battle statistics; an id without an entry here is dropped from
  // the result.
  const auto& battle = RpgParam::BATTLE_PARAMS_MAP();
  std::vector<std::unique_ptr<MetaRpgParam>> out;
  for (const auto& [id, raw] : rpgParams) {
    const auto mapped = battle.find(id);
    if (mapped == battle.end()) continue;
    float value = raw;
    if (needCalc) {
      if (id == RpgParam::MAX_HEALTH) {
        // The percentage is a fraction looked up in the input map, so it does not matter which of
        // the two stats the loop meets first: health 1000 with 0.25 gives 1250. Without a
        // percentage stat the raw value stays.
        if (const float* percent = rpgParams.TryGet(RpgParam::HEALTH_PERCENT)) value *= 1.0f + *percent;
      } else if (id == RpgParam::ATTACK_DAMAGE) {
        if (const float* percent = rpgParams.TryGet(RpgParam::ATTACK_DAMAGE_PERCENT)) value *= 1.0f + *percent;
      }
    }
    auto param = std::make_unique<MetaRpgParam>();
    param->RpgParameter = mapped->second;
    param->Value = value;
    out.push_back(std::move(param));
  }
  return out;
}

bool PlayerItems::Serialize(Serializer::IBinarySerializer& dst) {
  // The four slots, then the two lists; reordering these calls changes the wire layout for every
  // peer and for stored replays.
  dst.Add(Hero);
  dst.Add(WeaponFirst);
  dst.Add(WeaponSecond);
  dst.Add(Special);
  dst.Add(RpgParams);
  dst.Add(AdditionalPassiveAbilities);
  return true;
}

void PlayerItems::GetInfo(std::string& strb) const {
  // An empty slot prints as -1, unlike PlayerHero's item getters, which return 0 for it.
  const auto id = [](const std::unique_ptr<PlayerItem>& item) {
    return std::to_string(item ? int32_t(item->ItemId) : -1);
  };
  strb += "Hero item desc id - '" + id(Hero) + "'\n";
  strb += "WeaponFirst item desc id - '" + id(WeaponFirst) + "'\n";
  strb += "WeaponSecond item desc id - '" + id(WeaponSecond) + "'\n";
  strb += "Special item desc id - '" + id(Special) + "'\n";
  for (const auto& param : RpgParams) {
    if (!param) continue;
    strb += "RpgParam  - '" + Common::ToString(param->RpgParameter) + "'(value:" + Numeric::ToGeneral(param->Value) +
            ")\n";
  }
  for (const auto& ability : AdditionalPassiveAbilities) {
    if (!ability) continue;
    strb += "Additional ability: " + std::to_string(ability->AbilityId) + ", Level: " + std::to_string(ability->Level) +
            "\n";
  }
}

// ---------------------------------------------------------------------------

PlayerHero::PlayerHero(int16_t heroId, int16_t skinId, int16_t level, std::optional<std::vector<uint8_t>> runes,
                       std::optional<std::vector<int16_t>> battleItemsPreset,
                       std::unique_ptr<AiConfiguration> aiConfig, std::unique_ptr<Common::PlayerItems> playerItems,
                       float healthCoeff)
    : PlayerItems(std::move(playerItems)),
      mHeroLevel(level),
      mHeroId(heroId),
      mSkinId(skinId),
      mRunes(std::move(runes)),
      mBattleItemsPreset(std::move(battleItemsPreset)),
      mAiConfig(std::move(aiConfig)) {
  DBG::Diagnostics::Assert(heroId > 0, std::string_view("Invalid HeroId"));
  // Limits the share to -1 .. 1, so 1.5 becomes 1 and -3 becomes -1. Negative values are kept on
  // purpose down to -1; GetHeroInfo leaves the health out for them.
  const float clamped = healthCoeff < -1.0f ? -1.0f : (healthCoeff > 1.0f ? 1.0f : healthCoeff);
  mHealthCoeff = clamped;
  // The end value starts equal to the starting share, so it reads sensibly before
  // SetHealthCoeffAtBattleEnd is called.
  mHealthCoeffAtBattleEnd = clamped;
}

int16_t PlayerHero::HeroItemId() const { return PlayerItems && PlayerItems->Hero ? PlayerItems->Hero->ItemId : 0; }
int16_t PlayerHero::WeaponItemId() const {
  return PlayerItems && PlayerItems->WeaponFirst ? PlayerItems->WeaponFirst->ItemId : 0;
}
int16_t PlayerHero::SpecialItemId() const {
  return PlayerItems && PlayerItems->Special ? PlayerItems->Special->ItemId : 0;
}

// The end-of-battle health, damage and heal are not part of the record; a flag ahead of the AI
// configuration tells the reader whether one follows.
bool PlayerHero::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(PlayerItems);
  dst.Add(mHeroLevel);
  dst.Add(mHeroId);
  dst.Add(mSkinId);
  dst.Add(mRunes);
  dst.Add(mBattleItemsPreset);
  dst.Add(mHealthCoeff);
  // The end value is not on the wire, so a read restarts it from the share just read, as the
  // constructor does.
  if (dst.isReader()) mHealthCoeffAtBattleEnd = mHealthCoeff;
  // On a writer this states whether a configuration follows; on a reader the next Add replaces it
  // with the peer's answer.
  bool hasAiConfig = mAiConfig != nullptr;
  dst.Add(hasAiConfig);
  if (!hasAiConfig) return true;
  if (!dst.isReader()) return mAiConfig->Serialize(dst);
  // The concrete type comes from the registered factory, since this code knows only the
  // AiConfiguration interface. Without one the length of the data that follows is unknown, so the
  // read cannot skip it and has to stop.
  std::unique_ptr<AiConfiguration> config = AiConfiguration::Create();
  if (!config) {
    throw InvalidDataException("Can't read the AI configuration of hero " + std::to_string(mHeroId) +
                               ": no AI configuration reader is registered");
  }
  const bool ok = config->Serialize(dst);
  // The new configuration replaces the old one only after its Serialize returned; if that throws,
  // the hero keeps the previous one.
  mAiConfig = std::move(config);
  return ok;
}

void PlayerHero::GetHeroInfo(const UnitDescription* desc, std::string& strb) const {
  if (desc) strb += desc->Name() + ", ";
  strb += "Id: " + std::to_string(mHeroId) + ", Level: " + std::to_string(mHeroLevel);
  // The share is shown as a percentage, 0.5 as 50%; a negative share prints nothing.
  if (mHealthCoeff >= 0.0f) strb += ", Health: " + Numeric::ToGeneral(mHealthCoeff * 100.0f) + "%";
}

// Appends the runes separated by commas, each by its tag, or by its index when there is no
// description, no rune data or no rune at that index. A null and an empty list both print "Empty".
void PlayerHero::RunesInfo(const UnitDescription* desc, std::string& strb) const {
  if (!mRunes || mRunes->empty()) {
    strb += "Empty";
    return;
  }
  const IUnitRunesData* runes = desc ? desc->UnitRunes() : nullptr;
  for (size_t i = 0; i < mRunes->size(); ++i) {
    if (i) strb += ", ";
    const uint8_t index = (*mRunes)[i];
    const IBaseUnitRuneItem* rune = runes ? runes->GetRune(index) : nullptr;
    strb += rune ? rune->Tag() : std::to_string(int32_t(index));
  }
}

// Works without descriptions too: the hero's name is then left out and runes appear as numbers.
std::string PlayerHero::GetInfo(const Descriptions* descriptions) const {
  const UnitDescription* desc = descriptions ? descriptions->FindUnitDescription(mHeroId) : nullptr;
  std::string hero;
  GetHeroInfo(desc, hero);
  std::string runes;
  RunesInfo(desc, runes);
  std::string text = "(" + hero + ", Runes: <" + runes + ">)\n";
  if (PlayerItems) PlayerItems->GetInfo(text);
  text += "\n";
  return text;
}

// ---------------------------------------------------------------------------

PlayerData::PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
                       std::vector<std::unique_ptr<PlayerHero>> heroes, int32_t groupId, int32_t groupSize,
                       std::optional<std::string> facebookId, int32_t sessionOrderId, int32_t wins, int32_t defeats,
                       int32_t leaves, std::optional<int32_t> divisionIndex, std::optional<std::string> league)
    : PlayerData(playerLevel, std::move(name), accountType, std::move(heroes), groupId, groupSize,
                 std::move(facebookId), std::nullopt, sessionOrderId, wins, defeats, leaves, divisionIndex,
                 std::move(league)) {}

// The constructor the other two end up in. The first hero of the list becomes the selected one and
// supplies the skin; with an empty list or a null first entry both ids stay at -1.
PlayerData::PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
                       std::vector<std::unique_ptr<PlayerHero>> heroes, int32_t groupId, int32_t groupSize,
                       std::optional<std::string> facebookId, std::optional<std::string> facebookEmail,
                       int32_t sessionOrderId, int32_t wins, int32_t defeats, int32_t leaves,
                       std::optional<int32_t> divisionIndex, std::optional<std::string> league)
    : mName(std::move(name)),
      mPlayerLevel(playerLevel),
      mGroupId(groupId),
      mGroupSize(groupSize),
      mFacebookId(std::move(facebookId)),
      mFacebookEmail(std::move(facebookEmail)),
      mSessionOrderId(sessionOrderId),
      mSyncPvpWins(wins),
      mSyncPvpDefeats(defeats),
      mSyncPvpLeaves(leaves),
      mAccountType(accountType),
      mDivisionIndex(divisionIndex),
      mLeague(std::move(league)) {
  if (!heroes.empty()) {
    mHeroes = std::move(heroes);
    if (mHeroes.front()) {
      mSelectedHero = mHeroes.front()->HeroId();
      mHeroSkinId = mHeroes.front()->SkinId();
    }
  }
}

PlayerData::PlayerData(int16_t playerLevel, std::optional<std::string> name, Common::AccountType accountType,
                       std::unique_ptr<PlayerHero> hero, int32_t groupId, int32_t groupSize,
                       std::optional<std::string> facebookId, int32_t sessionOrderId, int32_t wins, int32_t defeats,
                       int32_t leaves, std::optional<int32_t> divisionIndex, std::optional<std::string> league)
    : PlayerData(playerLevel, std::move(name), accountType,
                 [&hero] {
                   // Built with push_back because an initializer list copies its elements and a
                   // unique_ptr cannot be copied. A null hero gives a list with one null entry,
                   // not an empty list.
                   std::vector<std::unique_ptr<PlayerHero>> list;
                   list.push_back(std::move(hero));
                   return list;
                 }(),
                 groupId, groupSize, std::move(facebookId), sessionOrderId, wins, defeats, leaves, divisionIndex,
                 std::move(league)) {}

std::unique_ptr<PlayerData> PlayerData::CreatePlayerData(std::vector<std::unique_ptr<PlayerHero>> selectedHeroes,
                                                         std::optional<std::string> playerName) {
  // The additional text argument picks the constructor that takes an e-mail; the shorter one would
  // leave it null.
  return std::make_unique<PlayerData>(int16_t(1), std::move(playerName), Common::AccountType::Base,
                                      std::move(selectedHeroes), 0, 0, std::nullopt, std::string(), 0, 0, 0, 0,
                                      std::nullopt, std::nullopt);
}

void PlayerData::AddHero(std::unique_ptr<PlayerHero> hero) {
  if (!hero) return;
  // -1 means that no hero is selected yet. The ids have to be taken before the move below, which
  // leaves `hero` null.
  if (mSelectedHero == -1) {
    mSelectedHero = hero->HeroId();
    mHeroSkinId = hero->SkinId();
  }
  mHeroes.push_back(std::move(hero));
}

// Returns the first hero with that id, or null when there is none. The player keeps ownership, so
// the pointer is valid only while the hero stays in the list.
PlayerHero* PlayerData::GetPlayerHero(int16_t heroId) const {
  for (const auto& hero : mHeroes) {
    if (hero && hero->HeroId() == heroId) return hero.get();
  }
  return nullptr;
}

std::string PlayerData::GetLeagueDivision() const {
  // Both parts are required: a league "Gold" with division 3 gives "Gold3", and either one missing
  // gives an empty text.
  if (!mLeague || mLeague->empty() || !mDivisionIndex) return std::string();
  return *mLeague + std::to_string(*mDivisionIndex);
}

// mGroupSize is not written, so a read leaves it as it was, 0 in a fresh object. The fields ahead
// of the heroes are read straight into the object, so a failed read can leave it partly changed;
// PlayerDataSet avoids that by reading into new players.
bool PlayerData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mName);
  dst.Add(mSelectedHero);
  dst.Add(mHeroSkinId);
  dst.Add(mPlayerLevel);
  dst.Add(mGroupId);
  dst.Add(mFacebookId);
  dst.Add(mFacebookEmail);
  // Whether a peer sent an e-mail counts, the address does not.
  if (dst.isReader() && mFacebookEmail) mFacebookEmail->clear();
  dst.Add(mSessionOrderId);
  dst.Add(mSyncPvpWins);
  dst.Add(mSyncPvpDefeats);
  dst.Add(mSyncPvpLeaves);
  EnumTypesExtensions::AddEnumByte(dst, mAccountType);
  bool ok = true;
  if (dst.isReader()) {
    const int32_t count = ReadCount(dst, PlayerHero::MIN_WIRE_SIZE, "player heroes");
    // Heroes are gathered in a local list, so an exception in one of them leaves the current
    // heroes in place.
    std::vector<std::unique_ptr<PlayerHero>> heroes;
    for (int32_t i = 0; i < count && ok; ++i) {
      auto hero = std::make_unique<PlayerHero>();
      ok = hero->Serialize(dst);
      heroes.push_back(std::move(hero));
    }
    mHeroes = std::move(heroes);
  } else {
    int32_t count = int32_t(mHeroes.size());
    dst.Add(count);
    for (auto& hero : mHeroes) {
      // The count is already written and the layout has no mark for a missing hero, so skipping
      // one would make the reader take the following bytes for a hero.
      if (!hero) throw InvalidOperationException("A player's hero list holds no hero");
      // Serialize stands left of && so that it still runs after an earlier hero returned false;
      // the number of records has to match the count.
      ok = hero->Serialize(dst) && ok;
    }
  }
  Serializer::Extensions::NullableTypesExtensions::AddNullable(dst, mDivisionIndex);
  dst.Add(mLeague);
  return ok;
}

std::string PlayerData::GetInfo(const Descriptions* descriptions) const {
  std::string heroes;
  if (mHeroes.empty()) {
    heroes = "Empty";
  } else {
    for (size_t i = 0; i < mHeroes.size(); ++i) {
      if (i) heroes += ", ";
      if (mHeroes[i]) heroes += mHeroes[i]->GetInfo(descriptions);
    }
  }
  return "[Name: " + mName.value_or("") + ", Lvl: " + std::to_string(mPlayerLevel) + ", Acc: " + Common::ToString(mAccountType) +
         ", Heroes: " + heroes + "]";
}

// ---------------------------------------------------------------------------

void PlayerDataSet::Add(PlayerRole role, std::unique_ptr<PlayerData> data) { mPlayerHeroes.Add(role, std::move(data)); }

// Null both for a role that is not in the set and for an entry holding no player.
PlayerData* PlayerDataSet::GetPlayerRoleHeroes(PlayerRole role) const {
  const auto* data = mPlayerHeroes.TryGet(role);
  return data ? data->get() : nullptr;
}

std::vector<PlayerRole> PlayerDataSet::PlayerRoles() const {
  std::vector<PlayerRole> roles;
  for (const auto& [role, data] : mPlayerHeroes) roles.push_back(role);
  return roles;
}

// One element per entry, in the same order as PlayerRoles, so the two lists match by index; an
// entry without a player gives a null pointer. The set keeps ownership.
std::vector<const PlayerData*> PlayerDataSet::Players() const {
  std::vector<const PlayerData*> players;
  for (const auto& [role, data] : mPlayerHeroes) players.push_back(data.get());
  return players;
}

std::vector<std::pair<PlayerRole, const PlayerHero*>> PlayerDataSet::GetHeroes() const {
  std::vector<std::pair<PlayerRole, const PlayerHero*>> heroes;
  for (const auto& [role, data] : mPlayerHeroes) {
    if (!data) continue;
    for (const auto& hero : data->Heroes()) heroes.emplace_back(role, hero.get());
  }
  return heroes;
}

std::vector<const PlayerHero*> PlayerDataSet::GetTeamHeroes(PlayerRole role) const {
  std::vector<const PlayerHero*> heroes;
  for (const auto& [entryRole, data] : mPlayerHeroes) {
    // Compares only the team, so the given role's own heroes are included along with those of its
    // teammates.
    if (!data || entryRole.TeamId() != role.TeamId()) continue;
    for (const auto& hero : data->Heroes()) heroes.push_back(hero.get());
  }
  return heroes;
}

bool PlayerDataSet::Serialize(Serializer::IBinarySerializer& dst) {
  if (!dst.isReader()) {
    int32_t count = mPlayerHeroes.Count();
    dst.Add(count);
    bool ok = true;
    for (auto& [role, data] : mPlayerHeroes) {
      // Add takes a reference it may write through, so it gets a copy and the map's key stays
      // untouched.
      PlayerRole written = role;
      ok = dst.Add(written) && ok;
      if (!data) throw InvalidOperationException("A player data set holds no player for " + role.ToString());
      ok = data->Serialize(dst) && ok;
    }
    return ok;
  }
  // The smallest entry is 1 byte of role plus a 36-byte player, 37 bytes, so a count of 10 needs
  // at least 370 bytes left.
  const int32_t count = ReadCount(dst, 1 + PlayerData::MIN_WIRE_SIZE, "player data entries");
  Map read;
  for (int32_t i = 0; i < count; ++i) {
    PlayerRole role;
    // Leaving early, here or by an exception, discards only `read`; the set's own map is not
    // touched before the loop has finished.
    if (!dst.Add(role)) return false;
    auto data = std::make_unique<PlayerData>();
    if (!data->Serialize(dst)) return false;
    if (!read.TryAdd(role, std::move(data))) {
      throw ArgumentException("An item with the same key has already been added. Key: " + role.ToString());
    }
  }
  mPlayerHeroes = std::move(read);
  return true;
}

std::string PlayerDataSet::GetInfo(const Descriptions* descriptions) const {
  std::string text = "HeroesSet:\n";
  for (const auto& [role, data] : mPlayerHeroes) {
    // An entry without a player still gets its line, with nothing after the colon.
    text += role.ToString() + " : " + (data ? data->GetInfo(descriptions) : std::string()) + "\n";
  }
  return text;
}

}  // namespace Shared::Battle::Common
