#include "battle/common/movement/MovementUtils.h"

#include "core/Numeric.h"

namespace Shared::Battle::Common {

namespace {

struct MaskName {
  CollisionMask Value;
  std::string_view Name;
};

constexpr MaskName kMaskNames[] = {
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
  if ((bits & ~15) != 0) return std::to_string(bits);
  std::string out;
  for (const MaskName& m : kMaskNames) {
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
  if (Numeric::TryParseInt32(text, number)) return static_cast<CollisionMask>(number);
  int32_t bits = 0;
  while (true) {
    const size_t comma = text.find(',');
    const std::string_view part = Trim(text.substr(0, comma));
    bool known = false;
    if (part == "None") {
      known = true;
    } else {
      for (const MaskName& m : kMaskNames) {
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

CollisionMask MovementUtils::CollisionMaskFromTeamID(Team teamID, bool oneSideIncluded) {
  return GetCollisionMask(teamID == Team::Blue1, oneSideIncluded);
}

CollisionMask MovementUtils::GetCollisionMask(bool isPlayerTeam, bool oneSideIncluded) {
  const CollisionMask side = isPlayerTeam ? CollisionMask::Player : CollisionMask::Enemies;
  return oneSideIncluded ? side : side | CollisionMask::BothSides;
}

CollisionMask MovementUtils::CollisionMaskForProjectiles(Team, bool oneSideIncluded) {
  return oneSideIncluded ? CollisionMask::Projectiles : CollisionMask::Projectiles | CollisionMask::BothSides;
}

CollisionMask MovementUtils::GetCollisionMaskFromPassability(int32_t mask) {
  CollisionMask result = CollisionMask::BothSides;
  if ((mask & 2) == 0) result = result | CollisionMask::Player;
  if ((mask & 1) == 0) result = result | CollisionMask::Enemies;
  return result;
}

int32_t MovementUtils::GetPassabilityFromCollisionMask(CollisionMask mask) {
  if (!HasAny(mask, CollisionMask::BothSides)) return 0xFFE0;
  const bool player = HasAny(mask, CollisionMask::Player);
  const bool enemies = HasAny(mask, CollisionMask::Enemies);
  if (player && enemies) return 0xFFFF;
  if (player) return 0xFFFE;
  return 0xFFFC;
}

Geom2d::Vector MovementUtils::CorrectHitPosition(Geom2d::Vector hitPosition, Geom2d::Vector hitNormal,
                                                 Geom2d::Vector originalPos, Geom2d::Vector targetPos) {
  const Geom2d::Vector d = targetPos - originalPos;
  const float den = Geom2d::Vector::Dot(hitNormal, d);
  if (den == 0.0f) return originalPos;
  const float k = (Geom2d::Vector::Dot(hitPosition - targetPos, hitNormal) + EPSILON) / den;
  if (k < -1.0f || k > 1.0f) return originalPos;
  return targetPos + d * k;
}

}  // namespace Shared::Battle::Common
