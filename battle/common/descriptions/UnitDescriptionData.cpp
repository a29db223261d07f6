/*
 * Holds the serialization and lookups of unit descriptions. Each Serialize method handles both
 * directions, so the order of its calls is the layout of the data. UnitDescription then owns the
 * loaded record and answers queries from it, handing out pointers and references into that record
 * which last only as long as it does. Lookups that miss return null, zero or an empty string
 * instead of failing. A separate helper at the end searches text with or without regard to case.
 */
#include "battle/common/descriptions/UnitDescriptionData.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "core/diag/Diagnostics.h"
#include "core/text/Utf16.h"
#include "log/Log.h"
#include "serializer/extensions/EnumTypesExtensions.h"
#include "serializer/extensions/TimeExtensions.h"

namespace Shared::Battle::Common {

using Serializer::Extensions::EnumTypesExtensions;

void UnitSkinData::SetData(UnitSkinDataKind dataType, std::string data) {
  // A negative kind turns into a huge unsigned number, so the one comparison below covers both
  // ends of the range.
  const size_t i = size_t(uint32_t(dataType));
  if (i < mDataList.size()) mDataList[i] = std::move(data);
}

const std::string& UnitSkinData::GetData(UnitSkinDataKind dataType) const {
  // Static, so that the returned reference stays valid after the call.
  static const std::string empty;
  const size_t i = size_t(uint32_t(dataType));
  return i < mDataList.size() ? mDataList[i] : empty;
}

bool UnitSkinData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(mSkinId);
  dst.Add(mSkinName);
  dst.Add(mDataList);
  DBG_ASSERT(mDataList.size() == size_t(mDataTypesNumber));
  return true;
}

// Null entries are skipped, and the first of several skins with the same id wins.
const UnitSkinData* UnitSkinSetData::FindSkinById(int16_t skinId) const {
  for (const auto& skin : mSkins) {
    if (skin && skin->mSkinId == skinId) return skin.get();
  }
  return nullptr;
}

std::string UnitSkinSetData::GetData(UnitSkinDataKind dataType, int16_t skinId, bool defaultIfNotExist) const {
  std::string result;
  if (const UnitSkinData* skin = FindSkinById(skinId)) result = skin->GetData(dataType);
  // The inner call passes skin 0 and false, either of which stops a further fallback. If skin 3
  // has no LobbyModel, the answer is skin 0's LobbyModel, or empty when that is missing too.
  if (result.empty() && skinId != 0 && defaultIfNotExist) return GetData(dataType, 0, false);
  return result;
}

std::string UnitSkinSetData::GetName(int16_t skinId) const {
  const UnitSkinData* skin = FindSkinById(skinId);
  return skin ? skin->mSkinName : std::string();
}

int16_t UnitSkinSetData::GetId(const std::string& skinName) const {
  for (const auto& skin : mSkins) {
    if (skin && skin->mSkinName == skinName) return skin->mSkinId;
  }
  // 0 is also the id of the fallback skin, so a caller cannot tell a miss from a match on skin 0.
  return 0;
}

UnitRunesData::UnitRunesData(std::vector<std::unique_ptr<UnitRuneItem>> runes) : mRunes(std::move(runes)) {
  RefillView();
}

// The view holds plain pointers to items that mRunes owns, so it must be rebuilt whenever mRunes
// changes, or it could point at freed items. Null items keep their place, so that indexes agree in
// both lists.
void UnitRunesData::RefillView() {
  mIRunes.clear();
  for (const auto& rune : mRunes) mIRunes.push_back(rune.get());
}

const IBaseUnitRuneItem* UnitRunesData::GetRune(int32_t id) const {
  if (id < 0 || id >= RunesCount()) return nullptr;
  const UnitRuneItem* rune = mRunes[size_t(id)].get();
  if (rune && rune->Id() != id) {
    Log::e("Inconsistent rune data: {0} - index {1}, Id {2}", rune->Tag(), id, int32_t(rune->Id()));
  }
  return rune;
}

bool UnitRunesData::Serialize(Serializer::IBinarySerializer& dst) {
  const bool reading = dst.isReader();
  dst.Add(mRunes);
  if (reading) RefillView();
  return true;
}

bool UnitShapesMapData::Serialize(Serializer::IBinarySerializer& dst) {
  // A local copy carries the value both ways: a write sends it, a read overwrites it. Only the low
  // 8 bits are kept afterwards, so 257 would come back as 1.
  int32_t state = int32_t(ShapeStateType);
  dst.Add(state);
  ShapeStateType = Common::ShapeStateType(uint8_t(uint32_t(state)));
  return Shape.Serialize(dst);
}

// Reader and writer share this sequence, which differs from the order of the members in the class.
// Moving, adding or removing a call makes existing data unreadable.
bool UnitDescriptionData::Serialize(Serializer::IBinarySerializer& dst) {
  dst.Add(DescriptionId);
  dst.Add(Abilities);
  dst.Add(CastAnchors);
  dst.Add(Name);
  dst.Add(UnitLogicShapes);
  dst.Add(IsFlipLocked);
  dst.Add(BikeSkinId);
  dst.Add(VisibilityRadius);
  Serializer::Extensions::TimeExtensions::AddDeltaTime(dst, ReviveTimeout);
  dst.Add(Health);
  dst.Add(HealthRegenerationBase);
  dst.Add(MagicResistance);
  dst.Add(Armor);
  dst.Add(AttackDamage);
  dst.Add(ArmorPenetration);
  dst.Add(CriticalStrikeChanceBase);
  dst.Add(CriticalStrikeDamageBase);
  dst.Add(AttackSpeedBase);
  dst.Add(LifeStealBase);
  dst.Add(SpeedBase);
  dst.Add(CustomBase);
  dst.Add(AbilityPower);
  dst.Add(MagicPenetration);
  dst.Add(SpellVampBase);
  dst.Add(TenacityBase);
  dst.Add(UnitRunes);
  dst.Add(FolderName);
  // The 16-bit class travels as four bytes; a read keeps the low 16 bits.
  int32_t classType = int32_t(UnitClassType);
  dst.Add(classType);
  UnitClassType = Common::UnitClassType(int16_t(uint16_t(uint32_t(classType))));
  EnumTypesExtensions::AddEnumByte(dst, CharacterRole);
  EnumTypesExtensions::AddEnumByte(dst, Fraction);
  dst.Add(SkinData);
  dst.Add(Equipment);
  dst.Add(MetaBotSparks);
  dst.Add(MetaBotRuneSets);
  dst.Add(BattleItemsPresets);
  return true;
}

UnitDescription::UnitDescription(std::unique_ptr<UnitDescriptionData> data) : mData(std::move(data)) {
  // The accessors dereference mData without a check, so a null argument is replaced by a default
  // record.
  if (!mData) mData = std::make_unique<UnitDescriptionData>();
}

int16_t UnitDescription::GetMetaBotSpark(int32_t index) const {
  if (index < 0 || index >= MetaBotSparksCount()) return 0;
  return mData->MetaBotSparks[size_t(index)];
}

// call_once lets several threads ask at the same time through a const object. Duplicate ids
// collapse, so the set can be smaller than MetaBotSparksCount.
const std::unordered_set<int16_t>& UnitDescription::MetaBotSparksSet() const {
  std::call_once(mSparksOnce, [this] { metaBotSparksSet.insert(mData->MetaBotSparks.begin(), mData->MetaBotSparks.end()); });
  return metaBotSparksSet;
}

const std::vector<int16_t>* UnitDescription::GetBattleItemsPreset(int32_t presetIndex) const {
  if (presetIndex < 0 || presetIndex >= BattleItemsPresetsCount()) return nullptr;
  const auto& preset = mData->BattleItemsPresets[size_t(presetIndex)];
  return preset ? &preset->Preset : nullptr;
}

const std::string* UnitDescription::GetAbilityIcon(int32_t abilityTypeId, int32_t abilityItemIndex) const {
  if (!mData->Abilities) return nullptr;
  for (const auto& slot : mData->Abilities->Slots) {
    if (!slot || slot->SlotTypeId != abilityTypeId) continue;
    // The first slot with the type id decides: an index outside its items ends the search, even if
    // a later slot has the same id.
    if (abilityItemIndex < 0 || abilityItemIndex >= slot->SlotItemsCount()) return nullptr;
    const auto& item = slot->SlotItems[size_t(abilityItemIndex)];
    return item ? &item->AbilityIcon : nullptr;
  }
  return nullptr;
}

namespace {

// Upper-casing by the Unicode case mappings of the C.UTF-8 locale; plain
// ASCII when the system has no such locale.
class UpperCase {
 public:
  // A locale object of its own leaves the process-wide locale untouched. newlocale returns null
  // when the locale is not installed, which Upper and the destructor both check.
  UpperCase() : mLocale(newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr))) {}
  ~UpperCase() {
    if (mLocale) freelocale(mLocale);
  }
  UpperCase(const UpperCase&) = delete;
  UpperCase& operator=(const UpperCase&) = delete;

  // Maps one code point to one code point, so a letter whose capital form takes two letters is not
  // expanded. The loop relies on DecodeNext to move pos forward.
  std::u32string Apply(const std::string& text) const {
    std::u32string out;
    size_t pos = 0;
    while (pos < text.size()) {
      const char32_t cp = Utf16::DecodeNext(text, pos);
      out.push_back(Upper(cp));
    }
    return out;
  }

 private:
  char32_t Upper(char32_t cp) const {
    // ASCII needs no locale: 'a' (97) becomes 'A' (65).
    if (cp < 0x80) return (cp >= U'a' && cp <= U'z') ? cp - 32 : cp;
    if (!mLocale) return cp;
    return char32_t(towupper_l(wint_t(cp), mLocale));
  }
  locale_t mLocale;
};

}  // namespace

// An empty subString is found in every source. With ignoreCase, "hero" is found in "MyHero"
// because "MYHERO" contains "HERO".
bool UnitTagHelper::ContainsSubstring(const std::string& source, const std::string& subString, bool ignoreCase) {
  if (!ignoreCase) return source.find(subString) != std::string::npos;
  // Built once, on the first call that ignores case, and then shared; the language makes this
  // initialization thread-safe.
  static const UpperCase upper;
  return upper.Apply(source).find(upper.Apply(subString)) != std::u32string::npos;
}

}  // namespace Shared::Battle::Common
