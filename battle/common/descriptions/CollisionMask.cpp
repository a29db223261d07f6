/*
 * Converts collision masks to text and back through one table of names, so a name added there is
 * both printed and parsed.
 */
#include "battle/common/descriptions/CollisionMask.h"

#include "core/NumberText.h"

namespace Shared::Battle::Common {

namespace {

struct MaskName {
  CollisionMask Value;
  std::string_view Name;
};

constexpr MaskName MASK_NAMES[] = {
    {CollisionMask::Player, "Player"},
    {CollisionMask::Enemies, "Enemies"},
    {CollisionMask::Projectiles, "Projectiles"},
    {CollisionMask::BothSides, "BothSides"},
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string MaskToString(CollisionMask mask) {
  const int32_t bits = static_cast<int32_t>(mask);
  if (bits == 0) return "None";
  // 15 is 1 + 2 + 4 + 8, the bits with names. Any other bit turns the whole mask into a number: 17
  // prints as "17", so no bit is lost. A new named bit must widen this constant.
  if ((bits & ~15) != 0) return std::to_string(bits);
  std::string out;
  for (const MaskName& m : MASK_NAMES) {
    if (!HasAny(mask, m.Value)) continue;
    if (!out.empty()) out += ", ";
    out += m.Name;
  }
  return out;
}

std::optional<CollisionMask> ParseCollisionMask(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  int32_t number = 0;
  // A number is taken whole, unnamed bits included, which reads back what MaskToString prints for
  // such masks.
  if (Numeric::TryParseInt32(text, number)) return static_cast<CollisionMask>(number);
  int32_t bits = 0;
  while (true) {
    const size_t comma = text.find(',');
    // Without a comma, npos makes substr take all the remaining text. "Player," leaves an empty
    // last part, which matches no name and fails the parse.
    const std::string_view part = Trim(text.substr(0, comma));
    bool known = false;
    if (part == "None") {
      // "None" adds no bits, so "None, Player" gives 1.
      known = true;
    } else {
      for (const MaskName& m : MASK_NAMES) {
        if (part == m.Name) {
          bits |= static_cast<int32_t>(m.Value);
          known = true;
          break;
        }
      }
    }
    if (!known) return std::nullopt;
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return static_cast<CollisionMask>(bits);
}

}  // namespace Shared::Battle::Common
