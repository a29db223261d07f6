/*
 * Ties the field names used in content sources to the members of the record types, one table for a
 * type. Each Get builds its table in a function-local static on the first call and returns that
 * same object afterwards, so no table depends on the initialisation order of other source files.
 * Plain entries pair a name with a member pointer, while Custom entries run a small reader where a
 * value needs a setter, flag bits or a check. Fields common to several records come from the
 * templates at the top, which either return a new table or extend one the caller owns. An
 * initialiser must not reach its own Get again, because re-entering the initialisation of a static
 * local is undefined.
 */
#include "tools/content/RecordBindings.h"

namespace Tools::Content {

namespace {

// A template, because a member pointer belongs to one class: &R::BaseValues is resolved anew for
// each R, so the member may have a different type in a bool rune and a float rune while the field
// names stay the same. A rune type that lacks one of these members does not compile, so a field
// cannot go missing silently.
template <class R>
Fields<R> RuneFields() {
  Fields<R> f;
  f.F("BaseValues", &R::BaseValues)
      .F("Function", &R::Function)
      .F("Replace", &R::Replace)
      .F("RuneInfluenceIds", &R::RuneInfluenceIds)
      .F("RuneInfluenceValues", &R::RuneInfluenceValues);
  return f;
}

// Gives the float, int and delta-time evaluators one set of names. A field added here enters all
// three tables at once, so each of the three types must have that member.
template <class R>
Fields<R> EvaluatorFields() {
  Fields<R> f;
  f.F("FunctionId", &R::FunctionId).F("UnitProviderId", &R::UnitProviderId).F("Value", &R::Value).F("Operation", &R::Operation);
  return f;
}

// The head every long-lived algorithm shares.
template <class R>
Fields<R>& FatFields(Fields<R>& f) {
  // F hands back the table it was called on, so what is returned is the caller's own f, not a
  // copy. Callers rely on this to chain their own fields straight after the head, as
  // BaseStatusSData does with AffectorDData. The reference is good only while the caller's table
  // lives.
  return f.F("NameId", &R::NameId)
      .F("FatId", &R::FatId)
      .F("OnStartAction", &R::OnStartAction)
      .F("OnDoneAction", &R::OnDoneAction)
      .F("OnFailAction", &R::OnFailAction)
      .F("OnCancelAction", &R::OnCancelAction)
      .F("OnFinishAction", &R::OnFinishAction);
}

// Extends the shared head with the fields the two fixed-target dispatches have in common. It takes
// a table by reference and adds to it, so it must be given a named table: a temporary Fields<R>()
// does not bind to a non-const reference.
template <class R>
Fields<R>& FixedTargetDispatchFields(Fields<R>& f) {
  // The result of FatFields is f itself, so this chain adds to the same table and nothing has to
  // be assigned back.
  FatFields(f)
      .F("TrajectoryProviderId", &R::TrajectoryProviderId)
      .F("ResourceActions", &R::ResourceActions)
      .F("IsMaterial", &R::IsMaterial)
      .F("ActionList", &R::ActionList)
      .F("TargetDDataId", &R::TargetDDataId)
      .F("NotIgnoreUntargetable", &R::NotIgnoreUntargetable);
  return f;
}

// The part common to both impact holders. The timing fields stay out because they differ: the
// instantaneous holder adds Period, the continuous one ImpactActiveTime and ImpactPeriod, each
// chained on the returned reference.
template <class R>
Fields<R>& HolderFields(Fields<R>& f) {
  return f.F("Predicate", &R::Predicate)
      .F("Impact", &R::Impact)
      .F("Offset", &R::Offset)
      .F("OneTime", &R::OneTime)
      .F("RestartOnChangeStack", &R::RestartOnChangeStack);
}

// A grow parameter takes its numbers through setters, so there is no data member to point at and F
// cannot serve. Each entry reads into a local and passes it on: a source with BaseValue 100,
// LevelGrowth 5 and TeamGrowth 2 ends in SetBaseValue(100), SetLevelGrowth(5) and
// SetTeamGrowth(2).
template <class R>
Fields<R> GrowFields() {
  // V is taken from what the BaseValue getter returns and also serves the two growths, so all
  // three are read as one type. The getter has to return by value: if it returned a reference, V
  // would be a reference type and "V v{}" below would not compile.
  Fields<R> f;
  using V = decltype(std::declval<R>().BaseValue());
  f.Custom("BaseValue", [](const SourceNode& n, R& r, Context& c) {
     // The braces zero a numeric v, so the setter never receives an uninitialised value, even if
     // the read leaves v untouched. The two growth readers do the same.
     V v{};
     ReadValue(n, v, c);
     r.SetBaseValue(v);
   })
      .Custom("LevelGrowth", [](const SourceNode& n, R& r, Context& c) {
        V v{};
        ReadValue(n, v, c);
        r.SetLevelGrowth(v);
      })
      .Custom("TeamGrowth", [](const SourceNode& n, R& r, Context& c) {
        V v{};
        ReadValue(n, v, c);
        r.SetTeamGrowth(v);
      });
  return f;
}

}  // namespace

// Defines Binding<T>::Get for one rune type. The expansion is a complete function definition,
// which is why the uses below end without a semicolon. T is pasted in as a single macro argument,
// so a type with a comma in its template arguments would need an alias first.
#define CONTENT_RUNE(T)                                   \
  const Fields<T>& Binding<T>::Get() {                    \
    static const Fields<T> fields = RuneFields<T>();      \
    return fields;                                        \
  }
// Static and resource runes share one field set, so a rune is written with the same names in
// either kind. A new rune type needs its line here as well as the declaration of its Binding; with
// the declaration alone, a call to Get does not link.
CONTENT_RUNE(BC::BoolRuneStaticData)
CONTENT_RUNE(BC::ByteRuneStaticData)
CONTENT_RUNE(BC::IntRuneStaticData)
CONTENT_RUNE(BC::FloatRuneStaticData)
CONTENT_RUNE(BC::DeltaTimeRuneStaticData)
CONTENT_RUNE(BC::BoolRuneResourceData)
CONTENT_RUNE(BC::IntRuneResourceData)
CONTENT_RUNE(BC::FloatRuneResourceData)
CONTENT_RUNE(BC::DeltaTimeRuneResourceData)

#define CONTENT_EVALUATOR(T)                              \
  const Fields<T>& Binding<T>::Get() {                    \
    static const Fields<T> fields = EvaluatorFields<T>(); \
    return fields;                                        \
  }
CONTENT_EVALUATOR(BC::FloatValueEvaluatorSData)
CONTENT_EVALUATOR(BC::IntValueEvaluatorSData)
CONTENT_EVALUATOR(BC::DeltaTimeValueEvaluatorSData)

const Fields<BC::TargetSelectorGeomResData>& Binding<BC::TargetSelectorGeomResData>::Get() {
  using R = BC::TargetSelectorGeomResData;
  // The chain starts on a temporary that lives until the end of this statement, and the finished
  // table is copied into the static. The static must therefore stay an object: declared as a
  // reference, it would refer to a destroyed table.
  static const Fields<R> fields = Fields<R>()
                                      .F("AreaOfEffectType", &R::AreaOfEffectType)
                                      .F("AreaOfTargetRadius", &R::AreaOfTargetRadius)
                                      .F("AttackRange", &R::AttackRange)
                                      .F("MainAxisSize", &R::MainAxisSize)
                                      .F("SecondaryAxisSize", &R::SecondaryAxisSize)
                                      .F("SectorAngle", &R::SectorAngle)
                                      .F("RadialOffset", &R::RadialOffset)
                                      .F("WallRotateBy90", &R::WallRotateBy90)
                                      .F("CastAnchor", &R::CastAnchor);
  return fields;
}

// F is given only a name and a member pointer, so the way a value is read follows from the
// member's type. Changing the type of ClassMask or Priorities in the record thus changes what a
// source has to write, with no edit here.
const Fields<BC::TargetSelectorUnitResData>& Binding<BC::TargetSelectorUnitResData>::Get() {
  using R = BC::TargetSelectorUnitResData;
  static const Fields<R> fields = Fields<R>()
                                      .F("ClassMask", &R::ClassMask)
                                      .F("Side", &R::Side)
                                      .F("Targetible", &R::Targetible)
                                      .F("Priorities", &R::Priorities)
                                      .F("AutoCastRange", &R::AutoCastRange)
                                      .F("AutomoveRange1", &R::AutomoveRange1)
                                      .F("AutomoveRange2", &R::AutomoveRange2)
                                      .F("HealthWeight", &R::HealthWeight)
                                      .F("RangeWeight", &R::RangeWeight);
  return fields;
}

// The string is the name a source uses, and it repeats the member's spelling letter for letter,
// JoysticIconTemplateId included. Renaming a member leaves the sources valid as long as the string
// stays; changing the string means changing the sources too.
const Fields<BC::TargetSelectorUIResData>& Binding<BC::TargetSelectorUIResData>::Get() {
  using R = BC::TargetSelectorUIResData;
  static const Fields<R> fields = Fields<R>()
                                      .F("JoysticIconTemplateId", &R::JoysticIconTemplateId)
                                      .F("AreaOfTargetTemplateId", &R::AreaOfTargetTemplateId)
                                      .F("SelectorTemplateId", &R::SelectorTemplateId)
                                      .F("CircleAOERotationSpeed", &R::CircleAOERotationSpeed)
                                      .F("UseMiniJoystick", &R::UseMiniJoystick);
  return fields;
}

// Splits a selector into three nested parts for geometry, unit choice and interface. Each part is
// a single entry here, so a new geometry field belongs in the table of that part and not in this
// one.
const Fields<BC::TargetSelectorResData>& Binding<BC::TargetSelectorResData>::Get() {
  using R = BC::TargetSelectorResData;
  static const Fields<R> fields =
      Fields<R>().F("GeomData", &R::GeomData).F("UnitData", &R::UnitData).F("UIData", &R::UIData);
  return fields;
}

// Flags goes through ReadFlagBits with the AbilityFlags names instead of F, and the combined
// result is assigned as a whole, replacing whatever Flags held before. The field is spelled
// Cooldown here but CoolDown in BasicRangeAbilitySData, so entries cannot be copied between the
// two records unchanged.
const Fields<BC::AbilityResData>& Binding<BC::AbilityResData>::Get() {
  using R = BC::AbilityResData;
  static const Fields<R> fields =
      Fields<R>()
          .F("Cooldown", &R::Cooldown)
          .F("CISMR", &R::CISMR)
          .F("TargetSelector", &R::TargetSelector)
          .F("AnimationName", &R::AnimationName)
          .Custom("Flags", [](const SourceNode& n, R& r, Context& c) { r.Flags = ReadFlagBits<BC::AbilityFlags>(n, c); })
          .F("NameLocalizeTag", &R::NameLocalizeTag)
          .F("DescLocalizeTag", &R::DescLocalizeTag)
          .F("BattleDescLocalizeTag", &R::BattleDescLocalizeTag)
          .F("CastAnchor", &R::CastAnchor);
  return fields;
}

const Fields<BC::BasicRangeAbilitySData>& Binding<BC::BasicRangeAbilitySData>::Get() {
  using R = BC::BasicRangeAbilitySData;
  // The lambda is called on the spot. It gives the helper a named, modifiable table to extend,
  // while the static itself can still be const and is set up only once. The other records built on
  // a shared field helper follow the same pattern.
  static const Fields<R> fields = [] {
    Fields<R> f;
    FatFields(f)
        .F("ActionList", &R::ActionList)
        // Read first by the compiler, which names them for the fields.
        .Skip("Functions")
        .F("IsChanneling", &R::IsChanneling)
        .F("CanMove", &R::CanMove)
        .F("CanRotate", &R::CanRotate)
        .F("RotateToTarget", &R::RotateToTarget)
        .F("CoolDown", &R::CoolDown)
        .F("CoolDownFuncId", &R::CoolDownFuncId)
        .F("CastAnimation", &R::CastAnimation)
        .F("CastDuration", &R::CastDuration)
        .F("LifeTime", &R::LifeTime)
        .F("ResourceActions", &R::ResourceActions)
        .F("CanStartPredicate", &R::CanStartPredicate)
        .F("Triggers", &R::Triggers)
        .Custom("Flags", [](const SourceNode& n, R& r, Context& c) { r.Flags = ReadFlagBits<BC::AbilityFlags>(n, c); })
        .F("CastAnchor", &R::CastAnchor)
        .F("Range", &R::Range);
    return f;
  }();
  return fields;
}

const Fields<BC::AbilityMacroactionSData>& Binding<BC::AbilityMacroactionSData>::Get() {
  using R = BC::AbilityMacroactionSData;
  static const Fields<R> fields = Fields<R>()
                                      .F("Actions", &R::Actions)
                                      .F("RunCount", &R::RunCount)
                                      .F("Predicate", &R::Predicate)
                                      .F("StartOffset", &R::StartOffset)
                                      .F("Period", &R::Period)
                                      .F("ConsumeSlotCastCount", &R::ConsumeSlotCastCount);
  return fields;
}

// The single field has the same name as in TDispatchMacroactionSData, but the two are separate
// types and a binding is looked up by type, so each needs its own Get.
const Fields<BC::ActionSetSData>& Binding<BC::ActionSetSData>::Get() {
  using R = BC::ActionSetSData;
  static const Fields<R> fields = Fields<R>().F("Actions", &R::Actions);
  return fields;
}

const Fields<BC::TDispatchMacroactionSData>& Binding<BC::TDispatchMacroactionSData>::Get() {
  using R = BC::TDispatchMacroactionSData;
  static const Fields<R> fields = Fields<R>().F("Actions", &R::Actions);
  return fields;
}

const Fields<BC::CreateFatAlgorithmSData>& Binding<BC::CreateFatAlgorithmSData>::Get() {
  using R = BC::CreateFatAlgorithmSData;
  static const Fields<R> fields = Fields<R>()
                                      .F("Predicate", &R::Predicate)
                                      .F("FatAlgorithm", &R::FatAlgorithm)
                                      .F("FatAlgorithmContext", &R::FatAlgorithmContext);
  return fields;
}

const Fields<BC::FatAlgorithmContextSData>& Binding<BC::FatAlgorithmContextSData>::Get() {
  using R = BC::FatAlgorithmContextSData;
  static const Fields<R> fields = Fields<R>()
                                      .F("ContextDDataProvidersParentContext", &R::ContextDDataProvidersParentContext)
                                      .F("ContextDDataProvidersCurrentContext", &R::ContextDDataProvidersCurrentContext);
  return fields;
}

const Fields<BC::DDataCopySData>& Binding<BC::DDataCopySData>::Get() {
  using R = BC::DDataCopySData;
  static const Fields<R> fields = Fields<R>().F("DataStreamId", &R::DataStreamId).F("NeedClone", &R::NeedClone);
  return fields;
}

// LifetimeProviderId, LifeTime and UseLifeTime are three separate entries, and the first is
// spelled with a small t. The table ties none of them to the others: it does not check that a
// LifeTime comes with UseLifeTime, nor that a fixed end position goes with ForgetUnitEnd.
const Fields<BC::MoveToTargetTrajectoryDDataSourceSData>& Binding<BC::MoveToTargetTrajectoryDDataSourceSData>::Get() {
  using R = BC::MoveToTargetTrajectoryDDataSourceSData;
  static const Fields<R> fields = Fields<R>()
                                      .F("StartProviderId", &R::StartProviderId)
                                      .F("EndProviderId", &R::EndProviderId)
                                      .F("FixedStartPosition", &R::FixedStartPosition)
                                      .F("ForgetUnitStart", &R::ForgetUnitStart)
                                      .F("FixedEndPosition", &R::FixedEndPosition)
                                      .F("ForgetUnitEnd", &R::ForgetUnitEnd)
                                      .F("LifetimeProviderId", &R::LifetimeProviderId)
                                      .F("StartOffset", &R::StartOffset)
                                      .F("Velocity", &R::Velocity)
                                      .F("Acceleration", &R::Acceleration)
                                      .F("LifeTime", &R::LifeTime)
                                      .F("MaxDistance", &R::MaxDistance)
                                      .F("UseLifeTime", &R::UseLifeTime)
                                      .F("DontCompleteWhenArrivedToTarget", &R::DontCompleteWhenArrivedToTarget);
  return fields;
}

// Adds nothing of its own, so its field names equal those of
// InstantaneousFixedTargetTDispatchSData. The tables still cannot be shared, since their member
// pointers are taken through different record types. A field for this dispatch alone should be
// chained here and not put in the helper, which would force it on both.
const Fields<BC::TargetChaseTDispatchSData>& Binding<BC::TargetChaseTDispatchSData>::Get() {
  using R = BC::TargetChaseTDispatchSData;
  static const Fields<R> fields = [] {
    Fields<R> f;
    FixedTargetDispatchFields(f);
    return f;
  }();
  return fields;
}

const Fields<BC::InstantaneousFixedTargetTDispatchSData>& Binding<BC::InstantaneousFixedTargetTDispatchSData>::Get() {
  using R = BC::InstantaneousFixedTargetTDispatchSData;
  static const Fields<R> fields = [] {
    Fields<R> f;
    FixedTargetDispatchFields(f);
    return f;
  }();
  return fields;
}

// Flags is a plain F entry, unlike the ability records, so it is read by its member's own type and
// not through ReadFlagBits with the AbilityFlags names. Ttl and TtlSourceId are likewise
// independent entries, and nothing here picks between them.
const Fields<BC::BaseStatusSData>& Binding<BC::BaseStatusSData>::Get() {
  using R = BC::BaseStatusSData;
  static const Fields<R> fields = [] {
    Fields<R> f;
    FatFields(f)
        .F("AffectorDData", &R::AffectorDData)
        .F("TargetDData", &R::TargetDData)
        .F("SharedStatusId", &R::SharedStatusId)
        .F("Ttl", &R::Ttl)
        .F("TtlSourceId", &R::TtlSourceId)
        .F("ImpactsHolders", &R::ImpactsHolders)
        .F("ResourceActions", &R::ResourceActions)
        .F("MaxStackCount", &R::MaxStackCount)
        .F("Triggers", &R::Triggers)
        .F("Flags", &R::Flags);
    return f;
  }();
  return fields;
}

const Fields<BC::InstantaneousImpactHolderSData>& Binding<BC::InstantaneousImpactHolderSData>::Get() {
  using R = BC::InstantaneousImpactHolderSData;
  static const Fields<R> fields = [] {
    Fields<R> f;
    HolderFields(f).F("Period", &R::Period);
    return f;
  }();
  return fields;
}

// The type name is spelled Implact in the record itself, so the binding has to repeat it to match.
const Fields<BC::ContinuousImplactHolderSData>& Binding<BC::ContinuousImplactHolderSData>::Get() {
  using R = BC::ContinuousImplactHolderSData;
  static const Fields<R> fields = [] {
    Fields<R> f;
    HolderFields(f).F("ImpactActiveTime", &R::ImpactActiveTime).F("ImpactPeriod", &R::ImpactPeriod);
    return f;
  }();
  return fields;
}

const Fields<BC::ChangeHPSData>& Binding<BC::ChangeHPSData>::Get() {
  using R = BC::ChangeHPSData;
  static const Fields<R> fields = Fields<R>()
                                      .F("ModifyValueByStatusStack", &R::ModifyValueByStatusStack)
                                      .F("RestrictNotyfy", &R::RestrictNotyfy)
                                      .F("FormulaId", &R::FormulaId)
                                      .F("ChangeType", &R::ChangeType)
                                      .F("ChangeMode", &R::ChangeMode)
                                      .F("AllowCriticalHit", &R::AllowCriticalHit);
  return fields;
}

// The table is left empty on purpose of its type: it names no field of ImpactSData. Get still has
// to exist for code that asks for this binding by type.
const Fields<BC::ImpactSData>& Binding<BC::ImpactSData>::Get() {
  static const Fields<BC::ImpactSData> fields;
  return fields;
}

// Empty in the same way as the table of ImpactSData; a field given to the predicate record itself
// would be chained here.
const Fields<BC::PredicateSData>& Binding<BC::PredicateSData>::Get() {
  static const Fields<BC::PredicateSData> fields;
  return fields;
}

// Differs from the float version only in the type GrowFields deduces from the record's own
// BaseValue getter, so the three names and the setter calls are the same for both.
const Fields<BC::IntGrowParameter>& Binding<BC::IntGrowParameter>::Get() {
  static const Fields<BC::IntGrowParameter> fields = GrowFields<BC::IntGrowParameter>();
  return fields;
}

const Fields<BC::FloatGrowParameter>& Binding<BC::FloatGrowParameter>::Get() {
  static const Fields<BC::FloatGrowParameter> fields = GrowFields<BC::FloatGrowParameter>();
  return fields;
}

// A source gives a plain number under Radius, while the record stores a shape. With Radius 0.5 the
// reader builds CircleShape(0.5), wraps it in Geom2d::Shape and assigns it to the Shape member, so
// no entry is called Shape.
const Fields<BC::UnitShapesMapData>& Binding<BC::UnitShapesMapData>::Get() {
  using R = BC::UnitShapesMapData;
  static const Fields<R> fields =
      Fields<R>()
          .F("ShapeStateType", &R::ShapeStateType)
          // A circle of that radius round the unit's position.
          .Custom("Radius", [](const SourceNode& n, R& r, Context& c) {
            // Starting at 0 means that a read which leaves the radius untouched is caught by the
            // test below.
            float radius = 0;
            ReadValue(n, radius, c);
            // Written as a negated "above 0" and not as "0 or less", because a comparison with NaN
            // is false: this form reports NaN along with 0 and -1, while 0.5 passes.
            if (!(radius > 0)) c.Fail(n, "a radius is above 0");
            r.Shape = Geom2d::Shape(Geom2d::CircleShape(radius));
          });
  return fields;
}

// AbilityId is the one entry in these tables made with Ref: it is tied to Context::Abilities, and
// "ability" is the word that goes with it. The remaining fields are ordinary values.
const Fields<BC::AbilitySlotItemData>& Binding<BC::AbilitySlotItemData>::Get() {
  using R = BC::AbilitySlotItemData;
  static const Fields<R> fields = Fields<R>()
                                      .Ref("AbilityId", &R::AbilityId, &Context::Abilities, "ability")
                                      .F("Name", &R::Name)
                                      .F("ActiveTimeout", &R::ActiveTimeout)
                                      .F("AbilityIcon", &R::AbilityIcon);
  return fields;
}

// The clip, recharge and cast-limit settings are all listed side by side, whatever the SlotType.
// The table makes none of them depend on another, so a rule such as "recharge points need a rate"
// would have to be enforced outside it.
const Fields<BC::AbilitySlotData>& Binding<BC::AbilitySlotData>::Get() {
  using R = BC::AbilitySlotData;
  static const Fields<R> fields = Fields<R>()
                                      .F("SlotType", &R::SlotType)
                                      .F("SlotTypeId", &R::SlotTypeId)
                                      .F("GlobalCooldown", &R::GlobalCooldown)
                                      .F("SlotItems", &R::SlotItems)
                                      .F("OverviewHeader", &R::OverviewHeader)
                                      .F("Overview", &R::Overview)
                                      .F("CastCountLimit", &R::CastCountLimit)
                                      .F("CastsInRound", &R::CastsInRound)
                                      .F("ClipReloadCooldown", &R::ClipReloadCooldown)
                                      .F("StartBackgroundReloadOffset", &R::StartBackgroundReloadOffset)
                                      .F("IsAutoClipReload", &R::IsAutoClipReload)
                                      .F("IsAutoConsumeCast", &R::IsAutoConsumeCast)
                                      .F("RechargePoints", &R::RechargePoints)
                                      .F("RechargePointsPerSec", &R::RechargePointsPerSec)
                                      .F("ZeroChargesAtStart", &R::ZeroChargesAtStart)
                                      .F("ModifyClipCount", &R::ModifyClipCount)
                                      .F("UpgradeSynonymId", &R::UpgradeSynonymId);
  return fields;
}

const Fields<BC::AbilitySetData>& Binding<BC::AbilitySetData>::Get() {
  using R = BC::AbilitySetData;
  static const Fields<R> fields = Fields<R>().F("Slots", &R::Slots);
  return fields;
}

// Some names end in Base and others, such as Health and Armor, do not; the string has to follow
// the member in this. Whether a stat is written as one number or as a nested record is decided by
// its member's type, not by this list.
const Fields<BC::UnitDescriptionData>& Binding<BC::UnitDescriptionData>::Get() {
  using R = BC::UnitDescriptionData;
  static const Fields<R> fields = Fields<R>()
                                      .F("UnitClassType", &R::UnitClassType)
                                      .F("CharacterRole", &R::CharacterRole)
                                      .F("Fraction", &R::Fraction)
                                      .F("DescriptionId", &R::DescriptionId)
                                      .F("Abilities", &R::Abilities)
                                      .F("Name", &R::Name)
                                      .F("UnitLogicShapes", &R::UnitLogicShapes)
                                      .F("IsFlipLocked", &R::IsFlipLocked)
                                      .F("BikeSkinId", &R::BikeSkinId)
                                      .F("VisibilityRadius", &R::VisibilityRadius)
                                      .F("ReviveTimeout", &R::ReviveTimeout)
                                      .F("HealthRegenerationBase", &R::HealthRegenerationBase)
                                      .F("Health", &R::Health)
                                      .F("MagicResistance", &R::MagicResistance)
                                      .F("Armor", &R::Armor)
                                      .F("AttackDamage", &R::AttackDamage)
                                      .F("ArmorPenetration", &R::ArmorPenetration)
                                      .F("CriticalStrikeChanceBase", &R::CriticalStrikeChanceBase)
                                      .F("CriticalStrikeDamageBase", &R::CriticalStrikeDamageBase)
                                      .F("AttackSpeedBase", &R::AttackSpeedBase)
                                      .F("LifeStealBase", &R::LifeStealBase)
                                      .F("SpeedBase", &R::SpeedBase)
                                      .F("AbilityPower", &R::AbilityPower)
                                      .F("MagicPenetration", &R::MagicPenetration)
                                      .F("SpellVampBase", &R::SpellVampBase)
                                      .F("TenacityBase", &R::TenacityBase)
                                      .F("FolderName", &R::FolderName)
                                      .F("MetaBotSparks", &R::MetaBotSparks);
  return fields;
}

// The predefined hero id fields use F and not Ref, so this table does not tie them to a collection
// in the context the way AbilityId is tied to the abilities.
const Fields<BC::MissionInfo>& Binding<BC::MissionInfo>::Get() {
  using R = BC::MissionInfo;
  static const Fields<R> fields = Fields<R>()
                                      .F("Name", &R::Name)
                                      .F("DisplayName", &R::DisplayName)
                                      .F("DisplayDescription", &R::DisplayDescription)
                                      .F("PathToMapData", &R::PathToMapData)
                                      .F("PathToVisualScene", &R::PathToVisualScene)
                                      .F("PositionAtMap", &R::PositionAtMap)
                                      .F("Uid", &R::Uid)
                                      .F("Type", &R::Type)
                                      .F("MissionObjectiveDescriptions", &R::MissionObjectiveDescriptions)
                                      .F("PredefinedAllyHeroesIds", &R::PredefinedAllyHeroesIds)
                                      .F("PredefinedAllySkinHeroesIds", &R::PredefinedAllySkinHeroesIds)
                                      .F("PredefinedEnemyHeroesIds", &R::PredefinedEnemyHeroesIds)
                                      .F("CachedAssets", &R::CachedAssets);
  return fields;
}

// The missions of a chapter are read in place under MissionsInfo. Uid is a plain entry here as in
// MissionInfo, and the table compares it with no other record.
const Fields<BC::ChapterInfo>& Binding<BC::ChapterInfo>::Get() {
  using R = BC::ChapterInfo;
  static const Fields<R> fields = Fields<R>()
                                      .F("Name", &R::Name)
                                      .F("PathToBackSprite", &R::PathToBackSprite)
                                      .F("Description", &R::Description)
                                      .F("Uid", &R::Uid)
                                      .F("MissionsInfo", &R::MissionsInfo);
  return fields;
}

// Level is stored as the source gives it. This table sets no range for it and does not relate it
// to the position of the record among others.
const Fields<BC::MissionsDifficultyInfo>& Binding<BC::MissionsDifficultyInfo>::Get() {
  using R = BC::MissionsDifficultyInfo;
  static const Fields<R> fields = Fields<R>().F("Level", &R::Level).F("ChaptersInfoList", &R::ChaptersInfoList);
  return fields;
}

}  // namespace Tools::Content
