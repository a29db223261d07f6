/*
 * Turns localized ability texts into numbered templates and fills them with a unit's current
 * values for display. Preparing a text replaces each placeholder by {k} and stores the placeholder
 * under an id in one table shared by all units. A request command sends those ids out with the
 * registered abilities, the answering message brings one value per id into the unit's holder, and
 * a description is then formatted from these values and the live unit. The order matters: an
 * informer must be registered for the unit before an ability can be registered on it, and only
 * registered abilities yield descriptions, cooldowns or requests.
 */
#include "client/battle/world/UnitInformers.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "battle/common/abilitydata/ResourceData.h"
#include "battle/common/slots/AbilityData.h"
#include "core/NumberText.h"
#include "log/Log.h"

namespace Client::Battle::Untrusted {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string Trim(std::string_view text) {
  size_t start = 0;
  size_t end = text.size();
  while (start < end && IsSpace(text[start])) ++start;
  while (end > start && IsSpace(text[end - 1])) --end;
  return std::string(text.substr(start, end - start));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // std::toupper is undefined for negative values, which a plain char can hold for non-ASCII
    // bytes, so each byte is made unsigned first.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
  // The size test comes first so that a text shorter than the prefix is rejected without
  // comparing.
  return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The parts of a trimmed inner text split at ".", empty parts dropped.
std::vector<std::string> SplitParts(const std::string& inner) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = inner.find('.', start);
    // For the last part dot is npos, which substr takes as "up to the end". A trailing "." leaves
    // start equal to the size, which substr still accepts and which gives an empty part.
    // "Abil..CD" therefore splits into "Abil" and "CD".
    const std::string_view part = std::string_view(inner).substr(start, dot == std::string::npos ? dot : dot - start);
    if (!part.empty()) parts.emplace_back(part);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return parts;
}

// A match of "<(...)>": the shortest text of at least one character
// between "<" and ">", line breaks included.
struct Match {
  size_t Start = 0;
  size_t Length = 0;
  std::string Inner;
};

// Finds matches from left to right without overlap. In "a <b> c" the "<" is at 2 and the ">" at 4,
// giving Start 2, Length 3 and Inner "b". Start and Length count in the text passed in, not in a
// copy changed later.
std::vector<Match> FindPlaceholders(const std::string& text) {
  std::vector<Match> matches;
  size_t from = 0;
  while (from < text.size()) {
    const size_t open = text.find('<', from);
    if (open == std::string::npos || open + 2 > text.size()) break;
    // The search begins two past "<" because the inner text needs at least one character: in
    // "<>x>" the first ">" belongs to the inner text, which is ">x".
    const size_t close = text.find('>', open + 2);
    if (close == std::string::npos) break;
    matches.push_back(Match{open, close - open + 1, text.substr(open + 1, close - open - 1)});
    from = close + 1;
  }
  return matches;
}

void ReplaceAll(std::string& text, const std::string& what, const std::string& with) {
  // An empty search text is found at every position, so the loop below would not end.
  if (what.empty()) return;
  size_t at = 0;
  while ((at = text.find(what, at)) != std::string::npos) {
    text.replace(at, what.size(), with);
    // Continuing behind the inserted text keeps the replacement from being searched again, which
    // could loop forever if it contained the searched text.
    at += with.size();
  }
}

std::string FloatText(float value) {
  std::string text;
  Shared::Numeric::AppendGeneral(text, value);
  return text;
}

// Supplies the Tag of placeholders made by TryAddAbilityPlaceholder, which have no inner text to
// take it from.
const char* ParamTypeName(Common::AbilityContextParamType type) {
  switch (type) {
    case Common::AbilityContextParamType::Cooldown: return "Cooldown";
    case Common::AbilityContextParamType::Range: return "Range";
    case Common::AbilityContextParamType::Const: return "Const";
    case Common::AbilityContextParamType::Func: return "Func";
    default: return "Unknown";
  }
}

// The failure of an ability or unit placeholder's creation, with its
// second line.
bool CreationFailed(bool logErrors, const std::string& inner) {
  if (logErrors) Shared::Log::e("Error parsing parameter: {0}", inner);
  return false;
}

}  // namespace

// --- Placeholders ---------------------------------------------------------------------------

bool AbilityParamPlaceholder::IsSame(const Placeholder& other) const {
  if (other.ParamType() != ParamType()) return false;
  const auto& o = static_cast<const AbilityParamPlaceholder&>(other);
  return o.mAbilityId == mAbilityId && o.mContextParamType == mContextParamType && o.mParamName == mParamName;
}

bool UnitParamPlaceholder::IsSame(const Placeholder& other) const {
  if (other.ParamType() != ParamType()) return false;
  return static_cast<const UnitParamPlaceholder&>(other).mContextParamType == mContextParamType;
}

// Maximum health, speed and attack speed come from the live unit and read as 0 unless the
// informer's unit is set, so callers set it first. The others are the statistics last received.
std::string UnitParamPlaceholder::ValueText(UnitParamType type, const IUnitInformer& informer) {
  switch (type) {
    case UnitParamType::MaxHealth: return std::to_string(informer.MaxHealth());
    case UnitParamType::Speed: return FloatText(informer.Speed());
    case UnitParamType::AttackSpeed: return FloatText(informer.AttackSpeed());
    case UnitParamType::HealthRegeneration: return FloatText(informer.HealthRegeneration());
    case UnitParamType::Armor: return FloatText(informer.Armor());
    case UnitParamType::MagicResistance: return FloatText(informer.MagicResistance());
    case UnitParamType::LifeSteal: return FloatText(informer.LifeSteal());
    case UnitParamType::SpellVamp: return FloatText(informer.SpellVamp());
    case UnitParamType::Tenacity: return FloatText(informer.Tenacity());
    case UnitParamType::AbilityPower: return FloatText(informer.AbilityPower());
    case UnitParamType::AttackDamage: return FloatText(informer.AttackDamage());
    case UnitParamType::MagicPenetration: return FloatText(informer.MagicPenetration());
    case UnitParamType::ArmorPenetration: return FloatText(informer.ArmorPenetration());
    case UnitParamType::CriticalStrikeChance: return FloatText(informer.CriticalStrikeChance());
    case UnitParamType::CriticalStrikeDamage: return FloatText(informer.CriticalStrikeDamage());
    case UnitParamType::CooldownReduction: return FloatText(informer.CooldownReduction());
    default: return "???";
  }
}

// --- AbilityDescriptionHolder -----------------------------------------------------------------

int16_t AbilityDescriptionHolder::TryAddToContainer(Placeholders& container, std::unique_ptr<Placeholder> placeholder) {
  for (const auto& [id, existing] : container) {
    if (existing->IsSame(*placeholder)) return id;
  }
  // Ids stay within 16 bits: a table that full takes no more.
  if (container.size() >= size_t(INT16_MAX)) return 0;
  // The next id is the size plus one, so the first is 1. This stays unique only as long as nothing
  // is removed from the container.
  const auto id = int16_t(container.size() + 1);
  placeholder->mPlaceholderId = id;
  container.emplace(id, std::move(placeholder));
  return id;
}

// Handles one inner text such as "Abil[Fire].Const.Damage": the first part selects the kind and
// optionally another ability, the second the parameter, the third its name. True with id 0 means
// markup that stays in the text; false means an error, or a table with no room for a new id.
bool AbilityDescriptionHolder::ParseInternal(Placeholders& placeholders, int32_t abilityId,
                                             const std::string& abilityName, const std::string& paramStr,
                                             int16_t& placeholderId, const IAbilityParamResolver* resolver,
                                             bool logErrors) {
  placeholderId = 0;
  const std::string inner = Trim(paramStr);
  const std::vector<std::string> parts = SplitParts(inner);
  if (parts.empty()) {
    if (logErrors) Shared::Log::e("Error parsing parameter: {0}", inner);
    return false;
  }
  // One part without a "." is never a placeholder, so no tag is checked and nothing is logged.
  if (parts.size() == 1) return true;  // markup such as "b" or "/c"
  const std::string& first = parts[0];
  std::unique_ptr<Placeholder> created;
  // Only the beginning is compared because a bracketed ability name may follow the tag. Such a
  // name cannot contain a ".", as the text has been split there already.
  if (StartsWithIgnoreCase(first, AbilityParamPlaceholder::TAG)) {
    auto placeholder = std::make_unique<AbilityParamPlaceholder>();
    placeholder->mAbilityId = abilityId;
    placeholder->mAbilityName = abilityName;
    const size_t open = first.rfind('[');
    if (open != std::string::npos && open > 0) {
      const size_t close = first.rfind(']');
      if (close == std::string::npos || close < open) {
        if (logErrors) Shared::Log::e("Error parsing ability name from {0} in {1}", AbilityParamPlaceholder::TAG, inner);
        return CreationFailed(logErrors, inner);
      }
      // In "Abil[Fire]" the brackets are at 4 and 9, so four characters from 5 on are taken:
      // "Fire". The name is not trimmed.
      const std::string named = first.substr(open + 1, close - open - 1);
      // The ability's own name in brackets means the same as no brackets, and needs no lookup.
      if (named != abilityName) {
        int32_t namedId = -1;
        if (resolver != nullptr && !resolver->CheckAbility(named, namedId)) {
          if (logErrors) {
            Shared::Log::e("Error parsing ability name from {0} in {1}", AbilityParamPlaceholder::TAG, inner);
          }
          return CreationFailed(logErrors, inner);
        }
        // Without a resolver the foreign name is accepted but cannot be turned into an id, so -1
        // stays.
        placeholder->mAbilityId = resolver != nullptr ? namedId : -1;
        placeholder->mAbilityName = named;
      }
    }
    const std::string second = Trim(parts[1]);
    if (second.empty()) {
      if (logErrors) Shared::Log::e("Required parameter not exist to {0} in {1}", AbilityParamPlaceholder::TAG, inner);
      return CreationFailed(logErrors, inner);
    }
    if (EqualsIgnoreCase(second, AbilityParamPlaceholder::PARAM_COOLDOWN)) {
      placeholder->mContextParamType = Common::AbilityContextParamType::Cooldown;
    } else if (EqualsIgnoreCase(second, AbilityParamPlaceholder::PARAM_RANGE)) {
      placeholder->mContextParamType = Common::AbilityContextParamType::Range;
    } else if (EqualsIgnoreCase(second, AbilityParamPlaceholder::PARAM_CONST)) {
      placeholder->mContextParamType = Common::AbilityContextParamType::Const;
    } else if (EqualsIgnoreCase(second, AbilityParamPlaceholder::PARAM_FUNC)) {
      placeholder->mContextParamType = Common::AbilityContextParamType::Func;
    } else {
      if (logErrors) Shared::Log::e("Unknown parameter: {0} in {1}", parts[1], inner);
      return CreationFailed(logErrors, inner);
    }
    // Constants and functions are told apart by name, so the third part is required. For cooldown
    // and range further parts are ignored and the name stays empty, which is what the cooldown
    // lookup with "" relies on.
    if (placeholder->mContextParamType == Common::AbilityContextParamType::Const ||
        placeholder->mContextParamType == Common::AbilityContextParamType::Func) {
      const std::string name = parts.size() > 2 ? Trim(parts[2]) : std::string();
      if (name.empty()) {
        if (logErrors) Shared::Log::e("Required parameter 'Name' not exist to {0} in {1}", parts[1], inner);
        return CreationFailed(logErrors, inner);
      }
      placeholder->mParamName = name;
    }
    created = std::move(placeholder);
  } else if (EqualsIgnoreCase(Trim(first), UnitParamPlaceholder::TAG)) {
    auto placeholder = std::make_unique<UnitParamPlaceholder>();
    const std::string second = Trim(parts[1]);
    if (second.empty()) {
      if (logErrors) Shared::Log::e("Required parameter not exist to {0} in {1}", UnitParamPlaceholder::TAG, inner);
      return CreationFailed(logErrors, inner);
    }
    for (size_t i = 0; i < std::size(UnitParamPlaceholder::CODES); ++i) {
      if (EqualsIgnoreCase(second, UnitParamPlaceholder::CODES[i])) {
        // CODES starts at MaxHealth, which is 1, hence the offset: "HPR" is at index 3 and gives
        // 4, HealthRegeneration. A change to the order of either list must be made in both.
        placeholder->mContextParamType = UnitParamPlaceholder::UnitParamType(int32_t(i) + 1);
      }
    }
    if (placeholder->mContextParamType == UnitParamPlaceholder::UnitParamType::Unknown) {
      if (logErrors) Shared::Log::e("Unknown parameter: {0} in {1}", parts[1], inner);
      return CreationFailed(logErrors, inner);
    }
    created = std::move(placeholder);
  } else {
    if (logErrors) Shared::Log::e("Unknown parameter: {0} in {1}", first, inner);
    return false;
  }
  created->Tag = inner;
  placeholderId = TryAddToContainer(placeholders, std::move(created));
  return placeholderId != 0;
}

// Turns "Deals <Abil.Const.Dmg> every <Abil.CD>" into "Deals {0} every {1}" and lists the two ids
// in that order. An error does not end the loop, so one pass logs the errors of all placeholders;
// the failed ones stay in desc, and those already accepted stay in the container.
bool AbilityDescriptionHolder::Parse(Placeholders& placeholders, int32_t abilityId, const std::string& abilityName,
                                     const std::string& origDesc, std::string& desc,
                                     std::optional<std::vector<int16_t>>& placeholderIds,
                                     const IAbilityParamResolver* resolver, bool logErrors) {
  desc = origDesc;
  // The list is created only with the first real placeholder. A text without one keeps no list and
  // is later shown without formatting, so its braces need no doubling; in a text with placeholders
  // literal braces must be written "{{" and "}}".
  placeholderIds.reset();
  bool ok = true;
  for (const Match& match : FindPlaceholders(origDesc)) {
    // Blank inner text such as "< >" is left as it is and does not count as an error.
    if (Trim(match.Inner).empty()) continue;
    int16_t id = 0;
    if (!ParseInternal(placeholders, abilityId, abilityName, match.Inner, id, resolver, logErrors)) {
      ok = false;
      continue;
    }
    if (id == 0) continue;
    if (!placeholderIds.has_value()) placeholderIds.emplace();
    if (std::find(placeholderIds->begin(), placeholderIds->end(), id) != placeholderIds->end()) continue;
    // Replaces by text and not by position, because Start refers to origDesc while desc changes
    // length with each replacement. All identical copies get the same index, which is the list's
    // size before the id is added.
    ReplaceAll(desc, origDesc.substr(match.Start, match.Length), "{" + std::to_string(placeholderIds->size()) + "}");
    placeholderIds->push_back(id);
  }
  return ok;
}

bool AbilityDescriptionHolder::PrepareAbilityPlaceholders(int32_t abilityId, const ILocalizer& localizer,
                                                          const IAbilityParamResolver* resolver, bool logErrors,
                                                          bool needCooldown) {
  if (abilityId < 0) return false;
  // The first successful preparation is kept: later calls return here without reading the
  // localizer, so neither another localizer nor a different needCooldown changes anything.
  if (mAbilDescriptions.count(abilityId) != 0) return true;
  std::string name;
  const std::shared_ptr<const Common::AbilityResData> data = Common::GetAbilityHelper::GetAbilityResData(abilityId, name);
  if (data == nullptr) {
    Shared::Log::e("AbilityId {0} not exists", abilityId);
    return false;
  }
  std::string text;
  if (data->BattleDescLocalizeTag.has_value() && !data->BattleDescLocalizeTag->empty()) {
    text = localizer.Get(*data->BattleDescLocalizeTag);
  }
  // The general description is used when the battle one has no tag, an empty tag or an empty
  // localized text. If this is empty too, the ability is still prepared, with an empty
  // description.
  if (text.empty() && data->DescLocalizeTag.has_value()) text = localizer.Get(*data->DescLocalizeTag);
  return PrepareAbilityPlaceholders(abilityId, name, text, resolver, logErrors, needCooldown);
}

bool AbilityDescriptionHolder::PrepareAbilityPlaceholders(int32_t abilityId, const std::string& abilityName,
                                                          const std::string& text,
                                                          const IAbilityParamResolver* resolver, bool logErrors,
                                                          bool needCooldown) {
  // Both checks are repeated because this overload can also be called directly.
  if (abilityId < 0) return false;
  if (mAbilDescriptions.count(abilityId) != 0) return true;
  AbilityContextDescriptions prepared;
  prepared.AbilityId = abilityId;
  prepared.AbilityName = abilityName;
  if (!Parse(mPlaceholders, abilityId, abilityName, text, prepared.Desc, prepared.PlaceholderIds, resolver,
             logErrors) &&
      logErrors) {
    Shared::Log::e("Error parsing: {0}", text);
    return false;
  }
  mAbilDescriptions.emplace(abilityId, std::move(prepared));
  // Creates a cooldown placeholder even if the text shows none, so that the value is requested and
  // GetAbilityCooldown can find it. If the text contains "<Abil.CD>" for this ability, that
  // placeholder's id is reused.
  if (needCooldown) TryAddAbilityPlaceholder(abilityId, abilityName, Common::AbilityContextParamType::Cooldown, "");
  return true;
}

int16_t AbilityDescriptionHolder::TryAddAbilityPlaceholder(int32_t abilityId, const std::string& abilityName,
                                                           Common::AbilityContextParamType paramType,
                                                           const std::string& paramName) {
  const int16_t existing = GetAbilityPlaceholdetId(abilityId, paramType, paramName);
  if (existing > 0) return existing;
  auto placeholder = std::make_unique<AbilityParamPlaceholder>();
  placeholder->mAbilityId = abilityId;
  placeholder->mAbilityName = abilityName;
  placeholder->mContextParamType = paramType;
  placeholder->mParamName = paramName;
  placeholder->Tag = ParamTypeName(paramType);
  return TryAddToContainer(mPlaceholders, std::move(placeholder));
}

// Returns -1 when nothing matches, so callers test for an id above 0. Unit placeholders are
// skipped before the cast, as they share the container with ability ones.
int16_t AbilityDescriptionHolder::GetAbilityPlaceholdetId(int32_t abilityId, Common::AbilityContextParamType paramType,
                                                          const std::string& paramName) const {
  for (const auto& [id, placeholder] : mPlaceholders) {
    if (placeholder->ParamType() != PlaceholderParamType::AbilityContext) continue;
    const auto& p = static_cast<const AbilityParamPlaceholder&>(*placeholder);
    if (p.mAbilityId == abilityId && p.mContextParamType == paramType && p.mParamName == paramName) return id;
  }
  return -1;
}

// The pointer refers to the map's own entry; inserting other abilities does not invalidate it.
const AbilityContextDescriptions* AbilityDescriptionHolder::GetAbilityContextDescription(int32_t abilityId) const {
  const auto found = mAbilDescriptions.find(abilityId);
  return found != mAbilDescriptions.end() ? &found->second : nullptr;
}

const Placeholder* AbilityDescriptionHolder::GetPlaceholder(int16_t id) const {
  const auto found = mPlaceholders.find(id);
  return found != mPlaceholders.end() ? found->second.get() : nullptr;
}

// Copies text and replaces {index[,width][:format]}. With the argument "12", "{0,5}" gives three
// spaces and "12", while "{0,-5}" puts the spaces behind it. On failure result holds only the part
// built so far and must not be used.
bool AbilityDescriptionHolder::Format(const std::string& text, std::span<const std::string> args,
                                      std::string& result) {
  result.clear();
  result.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    // A closing brace met here belongs to no item, so it must be doubled to count as text.
    if (c == '}') {
      if (i + 1 < text.size() && text[i + 1] == '}') {
        result += '}';
        i += 2;
        continue;
      }
      return false;
    }
    if (c != '{') {
      result += c;
      ++i;
      continue;
    }
    if (i + 1 < text.size() && text[i + 1] == '{') {
      result += '{';
      i += 2;
      continue;
    }
    ++i;
    size_t index = 0;
    size_t digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      index = index * 10 + size_t(text[i] - '0');
      // The limit is checked after each digit, so a long run of digits cannot overflow index.
      if (index > 1000000) return false;
      ++i;
      ++digits;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // Rejects items without a number, such as "{}" or "{ 0}", and numbers for which there is no
    // argument. With two arguments "{2}" fails.
    if (digits == 0 || index >= args.size()) return false;
    int64_t width = 0;
    bool left = false;
    if (i < text.size() && text[i] == ',') {
      ++i;
      while (i < text.size() && text[i] == ' ') ++i;
      if (i < text.size() && text[i] == '-') {
        left = true;
        ++i;
      }
      size_t widthDigits = 0;
      while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        width = width * 10 + (text[i] - '0');
        // Keeps width from overflowing and also bounds the padding one item can add.
        if (width > 100000) return false;
        ++i;
        ++widthDigits;
      }
      if (widthDigits == 0) return false;
      while (i < text.size() && text[i] == ' ') ++i;
    }
    if (i < text.size() && text[i] == ':') {
      // The arguments are texts already: a format string changes nothing.
      while (i < text.size() && text[i] != '}') {
        if (text[i] == '{') return false;
        ++i;
      }
    }
    if (i >= text.size() || text[i] != '}') return false;
    ++i;
    const std::string& arg = args[index];
    // The width is a minimum counted in bytes; a longer argument is inserted whole. Comparing
    // first keeps the unsigned subtraction from wrapping.
    const size_t pad = size_t(width) > arg.size() ? size_t(width) - arg.size() : 0;
    if (!left) result.append(pad, ' ');
    result += arg;
    if (left) result.append(pad, ' ');
  }
  return true;
}

std::string AbilityDescriptionHolder::GetAbilityDescription(int32_t abilityId, const IUnitInformer& unitInformer,
                                                            const IPlaceholderValues& placeholderValues) const {
  const AbilityContextDescriptions* prepared = GetAbilityContextDescription(abilityId);
  if (prepared == nullptr) {
    Shared::Log::e("Ability {0} not registered", abilityId);
    return {};
  }
  // Such a text was never made into a template, and Format could fail on its single braces.
  if (!prepared->PlaceholderIds.has_value()) return prepared->Desc;
  std::vector<std::string> args;
  args.reserve(prepared->PlaceholderIds->size());
  for (const int16_t id : *prepared->PlaceholderIds) {
    const Placeholder* placeholder = GetPlaceholder(id);
    if (placeholder != nullptr && placeholder->ParamType() == PlaceholderParamType::UnitParam) {
      args.push_back(UnitParamPlaceholder::ValueText(
          static_cast<const UnitParamPlaceholder*>(placeholder)->mContextParamType, unitInformer));
    } else if (placeholder != nullptr && placeholder->ParamType() == PlaceholderParamType::AbilityContext) {
      // The sign is dropped: a value of -30 is shown as 30.
      args.push_back(FloatText(std::fabs(placeholderValues.GetValue(id))));
    } else {
      // A filler keeps the later arguments at their positions; leaving one out would shift each
      // following {k}.
      args.emplace_back("ERROR");
    }
  }
  std::string text;
  if (!Format(prepared->Desc, args, text)) {
    Shared::Log::e("Format error in \"{0}\"", prepared->Desc);
    return prepared->Desc;
  }
  return text;
}

// Gives 0 both when no cooldown placeholder exists and when no value for it has arrived yet.
float AbilityDescriptionHolder::GetAbilityCooldown(int32_t abilityId, const IPlaceholderValues& placeholderValues) const {
  const int16_t id = GetAbilityPlaceholdetId(abilityId, Common::AbilityContextParamType::Cooldown, "");
  return id > 0 ? placeholderValues.GetValue(id) : 0.0f;
}

// Appends to list without clearing it, so the caller can collect several abilities. Selection is
// by the ability a placeholder refers to, which includes placeholders first created by another
// ability's text. The id goes along because the values that come back are stored under it.
void AbilityDescriptionHolder::FillContextParams(int32_t abilityId, std::vector<Common::AbilityContextParams>& list) const {
  if (GetAbilityContextDescription(abilityId) == nullptr) {
    Shared::Log::e("Ability {0} not registered", abilityId);
    return;
  }
  for (const auto& [id, placeholder] : mPlaceholders) {
    if (placeholder->ParamType() != PlaceholderParamType::AbilityContext) continue;
    const auto& p = static_cast<const AbilityParamPlaceholder&>(*placeholder);
    if (p.mAbilityId != abilityId) continue;
    list.emplace_back(p.mAbilityId, id, p.mContextParamType, p.mParamName);
  }
}

// --- UnitInformer and its holder ------------------------------------------------------------------

void UnitInformer::Update(const Common::TrustedUnitInfoMessage* message) {
  if (message == nullptr) return;
  auto& values = const_cast<Common::TrustedUnitInfoMessage&>(*message);
  for (int32_t i = 0; i < Common::TrustedUnitInfoMessage::FLOATS_COUNT; ++i) mValues[i] = values.Value(i);
}

// The result tells the caller whether it has to call ClearUnit afterwards. If a callback run by
// the holder's Update asks for a description, the nested call finds the same unit already set,
// gets false and leaves it set; the outer call clears it.
bool UnitInformer::SetUnit(Shared::Battle::IUnit* unit) {
  if (unit == nullptr || unit->Id() != mUnitId) {
    Shared::Log::e("Katastrofa!!!");
    return false;
  }
  const bool changed = mUnit != unit;
  mUnit = unit;
  return changed;
}

// Stores the new values before the callbacks run, so that they see them. With a null message the
// callbacks are still invoked, with the values held so far.
void UnitParamsInfoHolder::Update(Shared::Battle::IUnit* unit, const Common::TrustedUnitInfoMessage* message) {
  mTrustedUnitInfo.Update(message);
  if (message != nullptr) {
    for (const auto& param : const_cast<Common::TrustedUnitInfoMessage&>(*message).AbilityParams()) {
      // Overwrites only the ids contained in the message; the others keep their last value.
      if (param) mPlaceholderValues[param->PlaceholderId] = param->ParamValue;
    }
  }
  // Values are stored even when nobody listens; the unit is needed only for the callbacks.
  if (!HasCallbacks()) return;
  const bool changed = mTrustedUnitInfo.SetUnit(unit);
  mOnUpdateInfo.Invoke(mTrustedUnitInfo);
  // The unit pointer is set only around the calls that read it, so none is kept that could outlive
  // the unit.
  if (changed) mTrustedUnitInfo.ClearUnit();
}

std::string UnitParamsInfoHolder::GetAbilityDescription(Shared::Battle::IUnit* unit, int32_t abilityId,
                                                        const IAbilityDescriptionHolder& descriptions) {
  const bool changed = mTrustedUnitInfo.SetUnit(unit);
  std::string text = descriptions.GetAbilityDescription(abilityId, mTrustedUnitInfo, *this);
  if (changed) mTrustedUnitInfo.ClearUnit();
  return text;
}

// A placeholder whose value has not arrived yet counts as 0.
float UnitParamsInfoHolder::GetValue(int32_t id) const {
  const auto found = mPlaceholderValues.find(id);
  return found != mPlaceholderValues.end() ? found->second : 0.0f;
}

void UnitParamsInfoHolder::RegisterAbility(int32_t abilityId) {
  if (!IsAbilityRegistered(abilityId)) mAbilities.push_back(abilityId);
}

bool UnitParamsInfoHolder::IsAbilityRegistered(int32_t abilityId) const {
  return std::find(mAbilities.begin(), mAbilities.end(), abilityId) != mAbilities.end();
}

// The callback is added before Update, which would otherwise return early without callbacks. It is
// thus invoked at once with the values known so far, as are those added earlier, and this happens
// before the caller receives the subscription.
InformerEvent::Subscription UnitParamsInfoHolder::UppendCallback(Shared::Battle::IUnit* unit,
                                                                 InformerEvent::Handler callback) {
  const InformerEvent::Subscription id = mOnUpdateInfo.Add(std::move(callback));
  Update(unit, nullptr);
  return id;
}

// --- UnitInformerManager -------------------------------------------------------------------------

bool UnitInformerManager::RegistrateInformer(const Shared::Battle::IWorld& world, EntityId unitId,
                                             InformerEvent::Handler callback,
                                             InformerEvent::Subscription* subscription) {
  // Looked up first, so that an unknown unit leaves no holder behind.
  Shared::Battle::IUnit* unit = world.FindUnit(unitId);
  if (unit == nullptr) return false;
  // The index operator inserts an empty pointer for a new unit, which the next line fills. Further
  // callbacks for the same unit share its holder.
  std::unique_ptr<UnitParamsInfoHolder>& holder = mInformers[unitId];
  if (holder == nullptr) holder = std::make_unique<UnitParamsInfoHolder>(unitId);
  const InformerEvent::Subscription id = holder->UppendCallback(unit, std::move(callback));
  if (subscription != nullptr) *subscription = id;
  return true;
}

bool UnitInformerManager::RegisterAbility(EntityId unitId, int32_t abilityId, const ILocalizer& localizer,
                                          bool needCooldown) {
  const auto found = mInformers.find(unitId);
  if (found == mInformers.end()) return false;
  // Preparation comes before registration, so a registered ability has a prepared description.
  // Errors are logged here, which also means that a text with a faulty placeholder is refused;
  // nothing is stored for it, and a later call parses it again.
  if (!mAbilitiesInfoHolder.PrepareAbilityPlaceholders(abilityId, localizer, this, true, needCooldown)) return false;
  found->second->RegisterAbility(abilityId);
  return true;
}

std::string UnitInformerManager::GetAbilityDescription(const Shared::Battle::IWorld& world, EntityId unitId,
                                                       int32_t abilityId) {
  const auto found = mInformers.find(unitId);
  if (found == mInformers.end() || !found->second->IsAbilityRegistered(abilityId)) return {};
  Shared::Battle::IUnit* unit = world.FindUnit(unitId);
  if (unit == nullptr) return {};
  return found->second->GetAbilityDescription(unit, abilityId, mAbilitiesInfoHolder);
}

float UnitInformerManager::GetAbilityCooldown(EntityId unitId, int32_t abilityId) const {
  const auto found = mInformers.find(unitId);
  if (found == mInformers.end() || !found->second->IsAbilityRegistered(abilityId)) return 0.0f;
  return found->second->GetAbilityCooldown(abilityId, mAbilitiesInfoHolder);
}

// With needRemove the holder goes together with its last callback, and its values and registered
// abilities with it. Without it the holder stays, still takes updates and is still part of the
// requests for all units.
void UnitInformerManager::ClearInformer(EntityId unitId, InformerEvent::Subscription callback, bool needRemove) {
  const auto found = mInformers.find(unitId);
  if (found == mInformers.end()) return;
  found->second->RemoveCallback(callback);
  if (needRemove && !found->second->HasCallbacks()) mInformers.erase(found);
}

void UnitInformerManager::ClearInformer(EntityId unitId, bool needRemove) {
  const auto found = mInformers.find(unitId);
  if (found == mInformers.end()) return;
  found->second->Clear();
  if (needRemove) mInformers.erase(found);
}

// Prepared descriptions and placeholder ids are kept; only the per-unit holders go.
void UnitInformerManager::Clear() {
  for (auto& [id, holder] : mInformers) holder->Clear();
  mInformers.clear();
}

// False when no informer is registered for the unit or the world no longer has it; the message's
// values are then not stored.
bool UnitInformerManager::UpdateInformer(const Shared::Battle::IWorld& world,
                                         const Common::TrustedUnitInfoMessage& message) {
  const auto found = mInformers.find(message.UnitId());
  if (found == mInformers.end()) return false;
  Shared::Battle::IUnit* unit = world.FindUnit(message.UnitId());
  if (unit == nullptr) return false;
  found->second->Update(unit, &message);
  return true;
}

// Collects the parameters of all the unit's registered abilities into one command. It is pushed
// even when the list is empty.
void UnitInformerManager::PushInfoCommand(const UnitParamsInfoHolder& holder, const Shared::Battle::IWorld& world,
                                          ICommandWriter& queue) const {
  std::vector<Common::AbilityContextParams> list;
  for (const int32_t abilityId : holder.EnumAbilities()) mAbilitiesInfoHolder.FillContextParams(abilityId, list);
  queue.Push(Common::Commands::TryGetTrustedUnitInfoCommandData::Construct(holder.UnitId(), world.TickStart(),
                                                                          std::move(list)));
}

void UnitInformerManager::CallUpdateUnitData(EntityId unitId, const Shared::Battle::IWorld& world,
                                             ICommandWriter& queue) const {
  const auto found = mInformers.find(unitId);
  if (found != mInformers.end()) PushInfoCommand(*found->second, world, queue);
}

void UnitInformerManager::CallUpdateAllUnitData(const Shared::Battle::IWorld& world, ICommandWriter& queue) const {
  for (const auto& [id, holder] : mInformers) PushInfoCommand(*holder, world, queue);
}

// Called back from ParseInternal, as RegisterAbility passes this manager as the resolver for names
// in brackets.
bool UnitInformerManager::CheckAbility(const std::string& name, int32_t& abilityId) const {
  return Common::GetAbilityHelper::CheckAbility(name, abilityId);
}

// The holder stays owned by the manager, so the pointer is valid only until that informer is
// removed.
const UnitParamsInfoHolder* UnitInformerManager::Holder(EntityId unitId) const {
  const auto found = mInformers.find(unitId);
  return found != mInformers.end() ? found->second.get() : nullptr;
}

}  // namespace Client::Battle::Untrusted
