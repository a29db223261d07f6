/*
 * Carries the arguments for building one unit's static and dynamic data, either set directly or
 * read from a serializer, and turns them into data records on Construct. One Serialize method per
 * recipe handles both directions, so the order of its calls is the wire order and reader and
 * writer cannot drift apart. An extra-init flag in each recipe gates its optional part both on the
 * wire and in Construct.
 */
#include "battle/trusted/entities/UnitDataConstructors.h"

#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/Descriptions.h"
#include "battle/common/entities/IWorld.h"
#include "battle/common/sync/P2PSynchronizer.h"
#include "core/diag/Diagnostics.h"
#include "serializer/binary/IBinarySerializer.h"
#include "serializer/factory/ModelFactory.h"

namespace Shared::Battle::Trusted {

// --- UnitStaticDataConstructor ---------------------------------------------------------------

void UnitStaticDataConstructor::Init(Common::PlayerRole role, Common::UnitClassValue unitClassType,
                                     int16_t descriptionId, int16_t skinId) {
  mRole = role;
  mClassType = unitClassType;
  mDescriptionId = descriptionId;
  mSkinId = skinId;
}

// Setting the flag is what makes these values count: without it Construct passes none of them on
// and Serialize stops after the flag.
void UnitStaticDataConstructor::ExtraInit(std::optional<std::vector<uint8_t>> runes,
                                          std::optional<std::vector<int16_t>> battleItemsPreset,
                                          std::shared_ptr<Common::PlayerItems> playerItems) {
  mActiveRunes = std::move(runes);
  mBattleItemsPreset = std::move(battleItemsPreset);
  mPlayerItems = std::move(playerItems);
  mExtraInit = true;
}

Common::UnitDataStatic* UnitStaticDataConstructor::Construct() const {
  Common::UnitDataStatic* data = Common::UnitDataStatic::Construct(mRole, mClassType, mDescriptionId, mSkinId);
  if (mExtraInit) data->ExtraInit(mActiveRunes, mBattleItemsPreset, mPlayerItems);
  return data;
}

bool UnitStaticDataConstructor::Serialize(Serializer::IBinarySerializer& dst) {
  bool ok = dst.Add(mRole);
  // The call stands left of && so that it runs even after a failure; the other way round a field
  // would be skipped and the following ones read from the wrong place.
  ok = dst.Add(mClassType) && ok;
  dst.Add(mDescriptionId);
  dst.Add(mSkinId);
  dst.Add(mExtraInit);
  // When reading, the flag has just come from the input, so it decides whether the optional fields
  // follow. If it is clear, those members keep their earlier values.
  if (!mExtraInit) return ok;
  dst.Add(mActiveRunes);
  dst.Add(mBattleItemsPreset);
  if (dst.isReader()) {
    std::unique_ptr<Common::PlayerItems> items;
    ok = dst.Add(items) && ok;
    mPlayerItems = std::shared_ptr<Common::PlayerItems>(std::move(items));
    return ok;
  }
  // The shared items are lent to the writer, which only reads them.
  struct Lent {
    std::unique_ptr<Common::PlayerItems> Items;
    // Releasing instead of deleting matters, because mPlayerItems still owns the object; as a
    // destructor it runs on every way out of the function.
    ~Lent() { (void)Items.release(); }
  } lent{std::unique_ptr<Common::PlayerItems>(mPlayerItems.get())};
  return dst.Add(lent.Items) && ok;
}

// --- UnitDynamicDataConstructor --------------------------------------------------------------

void UnitDynamicDataConstructor::Init(const Common::IInitRestrictions* restrictions, Geom2d::Vector position,
                                      Geom2d::Rotation viewAngle, std::string spawnerName, std::string spawnGroupName,
                                      std::string tag, int16_t generation, bool constructStatisticSummary) {
  mRestrictions.Init(restrictions);
  mPosition = position;
  mViewAngel = viewAngle;
  mSpawnerName = std::move(spawnerName);
  mSpawnGroupName = std::move(spawnGroupName);
  mTag = std::move(tag);
  mGeneration = generation;
  mConstructStatisticSummary = constructStatisticSummary;
}

void UnitDynamicDataConstructor::ExtraInit(float healthCoeff) {
  mHealthCoeff = healthCoeff;
  mExtraInit = true;
}

Common::UnitDataDynamic* UnitDynamicDataConstructor::Construct(const Battle::IWorldView& world) const {
  const Common::Descriptions* descriptions = world.Descriptions();
  const Common::UnitDescription* description =
      descriptions != nullptr ? descriptions->GetUnitDescription(mUnitDescriptionId) : nullptr;
  DBG::Diagnostics::Assert(description != nullptr, "Unit description {0} not found", mUnitDescriptionId);
  // The assertion reports the missing description; this return keeps a null one from reaching the
  // record when execution goes on, so callers must handle null.
  if (description == nullptr) return nullptr;
  Common::UnitDataDynamic* data =
      Common::UnitDataDynamic::Construct(description, &mRestrictions, mPosition, mViewAngel, mSpawnerName,
                                         mSpawnGroupName, mTag, mGeneration, mConstructStatisticSummary);
  if (mExtraInit) data->ExtraInit(mHealthCoeff);
  return data;
}

bool UnitDynamicDataConstructor::Serialize(Serializer::IBinarySerializer& dst) {
  std::unique_ptr<Common::InitRestrictions> restrictions;
  // The serializer takes the restrictions through an owning pointer, so a writer fills a temporary
  // from the member, while a reader starts with null and receives the object.
  if (!dst.isReader()) {
    restrictions = std::make_unique<Common::InitRestrictions>();
    restrictions->Init(&mRestrictions);
  }
  bool ok = dst.Add(restrictions);
  if (dst.isReader()) {
    // Writers always write the restrictions: bytes without them are refused.
    if (!restrictions) ok = false;
    // With missing restrictions this passes null and the remaining fields are still read, so only
    // the returned false tells the caller to discard the recipe.
    mRestrictions.Init(restrictions.get());
  }
  dst.Add(mUnitDescriptionId);
  ok = dst.Add(mPosition) && ok;
  ok = dst.Add(mViewAngel) && ok;
  dst.Add(mSpawnerName);
  dst.Add(mSpawnGroupName);
  dst.Add(mTag);
  dst.Add(mGeneration);
  dst.Add(mConstructStatisticSummary);
  dst.Add(mExtraInit);
  // Without the flag no coefficient is on the wire, and a reader keeps the value it had.
  if (mExtraInit) dst.Add(mHealthCoeff);
  return ok;
}

namespace {

// The index picks both the row and its name, so T must be the type that name stands for. A filled
// row is left alone, which makes repeated registration harmless.
template <class T>
void Plain(int32_t index) {
  if (P2PSyncModels::IsRegistered(index)) return;
  P2PSyncModels::Register(index, P2PSyncModels::Names[index], std::make_unique<Serializer::TypedModelConstructor<T>>());
}

}  // namespace

void RegisterUnitDataConstructorModels() {
  // The player records a static recipe carries.
  Plain<Common::PlayerItem>(0);
  Plain<Common::PlayerItems>(1);
  Plain<Common::MetaRpgParam>(2);
  Plain<Common::AbilityLevel>(3);
  Plain<UnitStaticDataConstructor>(4);
  Plain<UnitDynamicDataConstructor>(5);
}

}  // namespace Shared::Battle::Trusted
