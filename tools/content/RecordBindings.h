/*
 * Ties the text of the content sources to the battle's record types through template
 * specializations. CONTENT_NAMES gives an enumeration its list of spellings, CONTENT_BIND declares
 * where a record's field table comes from, and the ValueReader specializations read single values
 * that need their own rule. Generic code such as ReadFlagBits picks the right table by type alone.
 * A specialization has to be declared before the first use that would instantiate it, so new ones
 * belong ahead of code that reads the type.
 */
#pragma once

// The field tables of every record the content sources hold, and the names
// of the enumerations they use. Included by the compiler alone: the
// readers are instantiated here, once.

#include "battle/common/abilitydata/AbilityRecords.h"
#include "battle/common/abilitydata/CompiledFunctionData.h"
#include "battle/common/abilitydata/DispatchRecords.h"
#include "battle/common/abilitydata/DynamicDataRecords.h"
#include "battle/common/abilitydata/PredicateRecords.h"
#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/abilitydata/StatusRecords.h"
#include "battle/common/abilitydata/ValueEvaluatorRecords.h"
#include "battle/common/abilitydata/ValueRecords.h"
#include "battle/common/descriptions/AbilityData.h"
#include "battle/common/descriptions/GrowthAndEquipment.h"
#include "battle/common/descriptions/MissionsData.h"
#include "battle/common/descriptions/UnitDescriptionData.h"
#include "tools/content/Fields.h"

namespace Tools::Content {

namespace BC = Shared::Battle::Common;

// Get is declared here but not defined, so a type bound with this macro also needs one definition
// of Binding<T>::Get in a source file; without it, a use of Get fails at link time.
#define CONTENT_BIND(T)                 \
  template <>                           \
  struct Binding<T> {                   \
    static const Fields<T>& Get();      \
  };

// The table is a static local, built on the first call to Table and shared by later calls. The
// pairs use the variadic part because the commas inside their braces would otherwise split them
// into separate macro arguments. kindName is the noun for error messages, as in "'Jab' is no
// ability flag".
#define CONTENT_NAMES(E, kindName, ...)                                    \
  template <>                                                              \
  struct EnumNames<E> {                                                    \
    static const std::vector<std::pair<const char*, E>>& Table() {         \
      static const std::vector<std::pair<const char*, E>> table{__VA_ARGS__}; \
      return table;                                                        \
    }                                                                      \
    static const char* Kind() { return kindName; }                         \
  };

// The string is the spelling in the sources, the second half the value it yields. The compiler
// does not compare the list with the enumeration: a new enumerator has no name until its pair is
// added, and nothing reports the gap.
CONTENT_NAMES(BC::ChangeHPType, "health change type", {"None", BC::ChangeHPType::None},
              {"Direct", BC::ChangeHPType::Direct}, {"Indirect", BC::ChangeHPType::Indirect},
              {"Dot", BC::ChangeHPType::Dot}, {"Hot", BC::ChangeHPType::Hot}, {"AOE", BC::ChangeHPType::AOE})
CONTENT_NAMES(BC::ChangeHPMode, "health change mode", {"None", BC::ChangeHPMode::None},
              {"Physical", BC::ChangeHPMode::Physical}, {"Magical", BC::ChangeHPMode::Magical},
              {"Pure", BC::ChangeHPMode::Pure})
CONTENT_NAMES(BC::UnitClassType, "unit class", {"Unknown", BC::UnitClassType::Unknown},
              {"Hero", BC::UnitClassType::Hero}, {"Minion", BC::UnitClassType::Minion},
              {"Tower", BC::UnitClassType::Tower}, {"Neutral", BC::UnitClassType::Neutral},
              {"Summoned", BC::UnitClassType::Summoned}, {"Glyph", BC::UnitClassType::Glyph},
              {"Corpse", BC::UnitClassType::Corpse}, {"Supervisor", BC::UnitClassType::Supervisor},
              {"Boss", BC::UnitClassType::Boss}, {"Destroyable", BC::UnitClassType::Destroyable})
CONTENT_NAMES(BC::UnitSide, "unit side", {"Ally", BC::UnitSide::Ally}, {"Enemy", BC::UnitSide::Enemy},
              {"All", BC::UnitSide::All}, {"Self", BC::UnitSide::Self})
CONTENT_NAMES(BC::AbilitySlotType, "slot type", {"Invalid", BC::AbilitySlotType::Invalid},
              {"Active", BC::AbilitySlotType::Active}, {"SummonersPower", BC::AbilitySlotType::SummonersPower},
              {"Passive", BC::AbilitySlotType::Passive}, {"WinLoose", BC::AbilitySlotType::WinLoose},
              {"Special", BC::AbilitySlotType::Special})
CONTENT_NAMES(BC::AbilityCastAnchor, "cast anchor", {"None", BC::AbilityCastAnchor::None},
              {"UpperGrip", BC::AbilityCastAnchor::UpperGrip}, {"ShoulderGrip", BC::AbilityCastAnchor::ShoulderGrip},
              {"WaistGrip", BC::AbilityCastAnchor::WaistGrip})
CONTENT_NAMES(BC::ShapeStateType, "shape state", {"Base", BC::ShapeStateType::Base},
              {"Jump", BC::ShapeStateType::Jump}, {"Crouch", BC::ShapeStateType::Crouch})
CONTENT_NAMES(BC::CharacterRole, "character role", {"Undefined", BC::CharacterRole::Undefined},
              {"Assault", BC::CharacterRole::Assault}, {"Assassin", BC::CharacterRole::Assassin},
              {"Heavy", BC::CharacterRole::Heavy}, {"Sniper", BC::CharacterRole::Sniper})
CONTENT_NAMES(BC::Fraction, "fraction", {"Undefined", BC::Fraction::Undefined}, {"Termite", BC::Fraction::Termite},
              {"Clan", BC::Fraction::Clan}, {"Lizard", BC::Fraction::Lizard})
CONTENT_NAMES(BC::DifficultyLevel, "difficulty", {"Undefined", BC::DifficultyLevel::Undefined},
              {"Easy", BC::DifficultyLevel::Easy}, {"Normal", BC::DifficultyLevel::Normal},
              {"Hard", BC::DifficultyLevel::Hard})
CONTENT_NAMES(BC::MissionType, "mission type", {"BasePVE", BC::MissionType::BasePVE},
              {"BasePVE_2", BC::MissionType::BasePVE_2}, {"BasePVE_3", BC::MissionType::BasePVE_3},
              {"AlternativePVE", BC::MissionType::AlternativePVE}, {"DailyPVE", BC::MissionType::DailyPVE},
              {"TowerPVE", BC::MissionType::TowerPVE}, {"AsyncPVP", BC::MissionType::AsyncPVP},
              {"SyncPVE", BC::MissionType::SyncPVE})
CONTENT_NAMES(BC::VariableModifyOperation, "operation", {"Set", BC::VariableModifyOperation::Set},
              {"Add", BC::VariableModifyOperation::Add}, {"Mult", BC::VariableModifyOperation::Mult})

// A class set by its members' names.
template <>
struct ValueReader<BC::UnitClassValue> {
  static void Read(const SourceNode& node, BC::UnitClassValue& v, Context& c) {
    // The wrapper is built from the enumerator that ReadEnum returns, so the name table is needed
    // for UnitClassType and not for the wrapper.
    v = BC::UnitClassValue(ReadEnum<BC::UnitClassType>(node, c));
  }
};

// A formula of the ability being compiled, by its name (or its index).
template <>
struct ValueReader<BC::CompiledFunctionId> {
  static void Read(const SourceNode& node, BC::CompiledFunctionId& v, Context& c) {
    if (node.tag == "str") {
      // A name can be resolved just where the context carries a formula list. This test must stay
      // ahead of the next line, which dereferences the pointer and relies on Fail not returning.
      if (c.Functions == nullptr) c.Fail(node, "no formulas here");
      v = BC::CompiledFunctionId(c.Resolve(node, *c.Functions, "formula"));
    } else {
      // A node with another tag than str is taken as an index. The bounds passed are -1 and
      // INT32_MAX, which keeps the result within the int32_t cast.
      v = BC::CompiledFunctionId(int32_t(ReadInteger(node, -1, INT32_MAX, c)));
    }
  }
};

// Flag words by the names of their bits ("Attack|Passive").
template <class E>
uint32_t ReadFlagBits(const SourceNode& node, Context& c) {
  uint32_t bits = 0;
  const std::string& text = ValueText(node, c);
  // Text that starts with a digit is the whole flag word, not a name: "5" sets bits 0 and 2. It is
  // also how to write no flags, as "0", because the name loop below finds no flag in empty text.
  if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) {
    return uint32_t(ReadUnsigned(node, UINT32_MAX, c));
  }
  size_t start = 0;
  // For "Attack|Passive" the first bar is at 6, giving "Attack" and a start of 7; no bar follows,
  // so bar becomes 14, the part is "Passive" and start becomes 15, which ends the loop. With <=
  // instead of <, empty text or a trailing bar still gets a pass with an empty part, which matches
  // no ability flag and reaches Fail.
  while (start <= text.size()) {
    size_t bar = text.find('|', start);
    if (bar == std::string::npos) bar = text.size();
    std::string part = text.substr(start, bar - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    bool found = false;
    for (const auto& [name, bit] : EnumNames<E>::Table()) {
      if (part == name) {
        // The enumerator is a bit position, not a mask: a value of 3 sets 8. It must lie in 0 to
        // 31, as a wider shift of a 32-bit word is undefined. A repeated name sets the same bit
        // again and changes nothing.
        bits |= 1u << uint32_t(bit);
        found = true;
      }
    }
    if (!found) c.Fail(node, "'" + part + "' is no " + EnumNames<E>::Kind());
    start = bar + 1;
  }
  return bits;
}

// ReadFlagBits compares these spellings exactly once the spaces around a part are trimmed: "Attack
// | Passive" is accepted, "attack" is not.
CONTENT_NAMES(BC::AbilityFlags, "ability flag", {"Attack", BC::AbilityFlags::Attack},
              {"LastInCombo", BC::AbilityFlags::LastInCombo}, {"SelfMove", BC::AbilityFlags::SelfMove},
              {"NotInterrupt", BC::AbilityFlags::NotInterrupt}, {"Passive", BC::AbilityFlags::Passive},
              {"ForceCast", BC::AbilityFlags::ForceCast}, {"SetForceCastState", BC::AbilityFlags::SetForceCastState},
              {"AlwaysAlive", BC::AbilityFlags::AlwaysAlive},
              {"NotIgnoreUntargetable", BC::AbilityFlags::NotIgnoreUntargetable},
              {"IsDynamicCooldown", BC::AbilityFlags::IsDynamicCooldown})

CONTENT_BIND(BC::BoolRuneStaticData)
CONTENT_BIND(BC::ByteRuneStaticData)
CONTENT_BIND(BC::IntRuneStaticData)
CONTENT_BIND(BC::FloatRuneStaticData)
CONTENT_BIND(BC::DeltaTimeRuneStaticData)
CONTENT_BIND(BC::BoolRuneResourceData)
CONTENT_BIND(BC::IntRuneResourceData)
CONTENT_BIND(BC::FloatRuneResourceData)
CONTENT_BIND(BC::DeltaTimeRuneResourceData)
CONTENT_BIND(BC::TargetSelectorGeomResData)
CONTENT_BIND(BC::TargetSelectorUnitResData)
CONTENT_BIND(BC::TargetSelectorUIResData)
CONTENT_BIND(BC::TargetSelectorResData)
CONTENT_BIND(BC::AbilityResData)
CONTENT_BIND(BC::BasicRangeAbilitySData)
CONTENT_BIND(BC::AbilityMacroactionSData)
CONTENT_BIND(BC::ActionSetSData)
CONTENT_BIND(BC::TDispatchMacroactionSData)
CONTENT_BIND(BC::CreateFatAlgorithmSData)
CONTENT_BIND(BC::FatAlgorithmContextSData)
CONTENT_BIND(BC::DDataCopySData)
CONTENT_BIND(BC::MoveToTargetTrajectoryDDataSourceSData)
CONTENT_BIND(BC::TargetChaseTDispatchSData)
CONTENT_BIND(BC::InstantaneousFixedTargetTDispatchSData)
CONTENT_BIND(BC::BaseStatusSData)
CONTENT_BIND(BC::InstantaneousImpactHolderSData)
CONTENT_BIND(BC::ContinuousImplactHolderSData)
CONTENT_BIND(BC::ChangeHPSData)
CONTENT_BIND(BC::ImpactSData)
CONTENT_BIND(BC::PredicateSData)
CONTENT_BIND(BC::IntGrowParameter)
CONTENT_BIND(BC::FloatGrowParameter)
CONTENT_BIND(BC::UnitShapesMapData)
CONTENT_BIND(BC::AbilitySlotItemData)
CONTENT_BIND(BC::AbilitySlotData)
CONTENT_BIND(BC::AbilitySetData)
CONTENT_BIND(BC::UnitDescriptionData)
CONTENT_BIND(BC::MissionInfo)
CONTENT_BIND(BC::ChapterInfo)
CONTENT_BIND(BC::MissionsDifficultyInfo)

// A value alone is a constant of one level.
template <class R>
void RuneEvaluatorFromValue(const SourceNode& node, R& record, Context& c) {
  // Clearing the function id makes the record stand for its stored value and not for a formula.
  record.FunctionId = BC::CompiledFunctionId::Invalid;
  record.Value = std::make_unique<typename R::RuneType>();
  // Read as a list even for a lone number, since the base value is set from a vector: 25 becomes
  // {25}.
  std::vector<typename R::ValueType> values;
  ReadValue(node, values, c);
  // The list is moved away here, so values must not be read afterwards.
  record.Value->SetBaseValue(std::move(values));
}

// Adds FromValue to what CONTENT_BIND declares, so a record can be filled from a bare value. T
// must offer the RuneType, ValueType, FunctionId and Value that RuneEvaluatorFromValue uses, and
// that template must be declared above the uses of this macro.
#define CONTENT_BIND_EVALUATOR(T)                                    \
  template <>                                                        \
  struct Binding<T> {                                                \
    static const Fields<T>& Get();                                   \
    static void FromValue(const SourceNode& n, T& r, Context& c) {   \
      RuneEvaluatorFromValue(n, r, c);                               \
    }                                                                \
  };

// A type takes this macro or CONTENT_BIND, not both: a second specialization of Binding for one
// type does not compile.
CONTENT_BIND_EVALUATOR(BC::FloatValueEvaluatorSData)
CONTENT_BIND_EVALUATOR(BC::IntValueEvaluatorSData)
CONTENT_BIND_EVALUATOR(BC::DeltaTimeValueEvaluatorSData)

}  // namespace Tools::Content
