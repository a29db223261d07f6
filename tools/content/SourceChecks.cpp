/*
 * Checks a parsed content source for values that are well formed but would break or stall a
 * battle. Check builds a Checker and walks the tree from the root: folders are tested as growth
 * parameters and impact holders, leaves as numbers and formulas, and a map's spawn points are
 * compared last with the box of its colliders. An unusable value throws a ContentError, which ends
 * the check at the first one, while a doubtful value adds a warning and the walk goes on.
 */
#include "tools/content/SourceChecks.h"

#include <cctype>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <optional>

namespace Tools::Content {

namespace {

struct Checker {
  std::string source;
  std::string file;
  std::vector<std::string>& warnings;

  [[noreturn]] void Fail(const SourceNode& at, const std::string& record, const std::string& reason) const {
    throw ContentError(file, at.line, record, reason);
  }
  void Warn(const SourceNode& at, const std::string& record, const std::string& reason) const {
    // The vector belongs to the caller, so warnings added before a later throw are still there
    // when the error is caught.
    warnings.push_back(file + ":" + std::to_string(at.line) + ": " + record + ": warning: " + reason);
  }

  // Gives nothing for a null node, a folder, a missing value, empty text or text with anything
  // after the number, so "12ms" is not read as 12. Callers can thus pass the result of Child
  // without testing it for null.
  static std::optional<double> Number(const SourceNode* node) {
    if (node == nullptr || !node->value || node->IsFolder()) return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(node->value->c_str(), &end);
    if (end == node->value->c_str() || *end != '\0') return std::nullopt;
    return v;
  }

  static bool IsFalse(const SourceNode* node) {
    // A missing node does not count as false, and the spelling must match exactly: "False" is not
    // recognised.
    return node != nullptr && node->value && (*node->value == "false" || *node->value == "0" || *node->value == "off");
  }

  // A growth parameter's base value ("Health" -> its "BaseValue").
  void GrowthParameter(const SourceNode& folder, const std::string& record) const {
    const SourceNode* base = folder.Child("BaseValue");
    const std::optional<double> value = Number(base);
    if (!value) return;
    const std::string name(folder.Name());
    if (name == "Health") {
      // Zero is refused along with negative health, while a value equal to MAX_HEALTH still passes
      // the next test.
      if (*value <= 0) Fail(*base, record, "health of " + *base->value + ": a unit needs health above 0");
      if (*value > double(SourceChecks::MAX_HEALTH)) {
        Fail(*base, record,
             "health of " + *base->value + " does not fit the replicated state (at most " +
                 std::to_string(SourceChecks::MAX_HEALTH) + ")");
      }
    } else if (name == "AttackDamage") {
      if (*value < 0) Fail(*base, record, "negative attack damage " + *base->value + " (damage is 0 or above)");
      if (*value == 0) Warn(*base, record, "attack damage 0: the unit's attacks deal nothing");
    } else if (name == "SpeedBase") {
      if (*value <= 0) Warn(*base, record, "a speed of " + *base->value + ": the unit never moves");
    } else if (name == "Armor" || name == "MagicResistance") {
      // The refusal comes first and throws, so the warning from 90 upward is reached just by
      // values below MAX_ARMOR.
      if (*value >= SourceChecks::MAX_ARMOR) {
        Fail(*base, record,
             name + " of " + *base->value + ": 100 and above would make the unit immune (the battle takes 0.99)");
      }
      if (*value < 0) Warn(*base, record, "negative " + name + " " + *base->value + ": the unit takes extra damage");
      if (*value >= 90) Warn(*base, record, name + " of " + *base->value + ": the unit takes a tenth of the damage or less");
    }
  }

  // Cooldowns, delays and counts that cannot be negative.
  void NonNegative(const SourceNode& node, const std::string& record) const {
    // Names are compared whole and with case, which is why both "CoolDown" and "Cooldown" are
    // listed. A new field of this kind is checked once its exact name is added.
    static const char* const NAMES[] = {"CoolDown",   "Cooldown",        "GlobalCooldown", "ClipReloadCooldown",
                                         "WaveDelay",  "WavesCountLimit", "StartDelay",     "SpawnDelay",
                                         "ActiveTimeout", "Ttl",          "LifeTime"};
    const std::string name(node.Name());
    for (const char* known : NAMES) {
      if (name != known) continue;
      const std::optional<double> value = Number(&node);
      if (!value) return;
      if (*value < 0) Fail(node, record, "a negative " + name + " (" + *node.value + ")");
      // Cooldowns are in milliseconds, so a 5 probably means five seconds and gets a warning. 0 is
      // left alone, and 100 is the first positive value to pass without one.
      if ((name == "CoolDown" || name == "Cooldown") && *value > 0 && *value < 100) {
        Warn(node, record, name + " of " + *node.value + " ms: shorter than two ticks; seconds meant?");
      }
      return;
    }
  }

  // Values that are legal but leave something never happening.
  void Slips(const SourceNode& node, const std::string& record, const SourceNode* parent) const {
    const std::string name(node.Name());
    const std::optional<double> value = Number(&node);
    if (!value) return;
    if (name == "RunCount" && *value <= 0) {
      Warn(node, record, "a RunCount of " + *node.value + ": the action never runs");
    } else if (name == "WavesCountLimit" && *value == 0) {
      // A negative limit is not handled here: NonNegative refuses it when Walk goes on to the same
      // leaf.
      Warn(node, record,
           "a WavesCountLimit of 0: the group never spawns a wave (a battle waiting for it runs to its time limit)");
    } else if (name == "Velocity" && *value == 0) {
      // A flight that does not speed up either stays where it starts.
      const std::optional<double> acceleration = parent != nullptr ? Number(parent->Child("Acceleration")) : std::nullopt;
      // A missing or unreadable Acceleration counts as 0 and gives the warning; an Acceleration of
      // 5 beside the zero Velocity suppresses it.
      if (acceleration.value_or(0) <= 0) Warn(node, record, "a Velocity of 0: the projectile never arrives");
    }
  }

  // A holder whose impact repeats needs a period: 0 would apply it every
  // tick's every pass at once.
  void ImpactHolder(const SourceNode& folder, const std::string& record) const {
    // Applies to a folder that has an Impact and says OneTime is false; one without OneTime is not
    // treated as repeating.
    if (folder.Child("Impact") == nullptr || !IsFalse(folder.Child("OneTime"))) return;
    const SourceNode* period = folder.Child("Period");
    const std::optional<double> value = Number(period);
    if (!value || *value <= 0) {
      // The error points at the Period when there is one, even if its text is no number, and
      // otherwise at the holder, so the message has a line to show.
      Fail(period != nullptr ? *period : folder, record,
           "a repeating impact (OneTime false) needs a Period above 0 ms");
    }
  }

  void Formula(const SourceNode& node, const std::string& record) const {
    if (!node.value) return;
    const std::string fault = SourceChecks::FormulaFault(*node.value);
    if (!fault.empty()) Fail(node, record, "formula '" + *node.value + "': " + fault);
  }

  // Visits the tree depth first. record is the name that messages carry, depth counts from 0 at
  // the root, and inFunctions stays true for everything below a folder named "Functions", however
  // deep.
  void Walk(const SourceNode& node, const std::string& record, int32_t depth, bool inFunctions) const {
    if (node.IsFolder()) {
      const std::string name(node.Name());
      if (name == "Health" || name == "AttackDamage" || name == "Armor" || name == "MagicResistance" ||
          name == "SpeedBase") {
        GrowthParameter(node, record);
      }
      if (node.Child("OneTime") != nullptr) ImpactHolder(node, record);
      // A record is named as the compiler names it: the folder under the
      // root (a unit, a template), under a section (an ability), or the
      // map as a whole.
      const bool maps = source.rfind("maps/", 0) == 0;
      // The depth of the folder whose children name the records. With 0 the root's own children
      // do. In the two sources with sections it is 1: a section at depth 1 keeps the source name
      // as record, and its children take their own names.
      const int32_t recordDepth = source == "Algorithms.xml" || source == "Resources.xml" ? 1 : 0;
      for (const SourceNode& child : node.children) {
        // Below the naming depth, or for a child without a name, the record name is inherited, so
        // a deeply nested leaf is still reported under its unit, template or ability.
        const std::string inner = maps ? std::string("MapData")
                                  : depth == recordDepth && !child.Name().empty() ? std::string(child.Name())
                                                                                  : record;
        // Slips is called from the folder because it may need a sibling of the leaf, as Velocity
        // needs Acceleration. The leaf's other checks run in the recursive call.
        if (!child.IsFolder()) Slips(child, inner, &node);
        Walk(child, inner, depth + 1, inFunctions || name == "Functions");
      }
      return;
    }
    NonNegative(node, record);
    const std::string name(node.Name());
    // A str leaf is a formula inside "Functions", or elsewhere when its name is longer than
    // "Function" and ends with it: "DamageFunction" has 14 letters, and the 8 from position 6
    // match.
    const bool formula = (inFunctions && node.tag == "str") ||
                         (node.tag == "str" && name.size() > 8 && name.compare(name.size() - 8, 8, "Function") == 0);
    if (formula) Formula(node, record);
  }

  // The box the map's colliders span: spawn points and presets must stand
  // inside it.
  void SpawnPoints(const SourceNode& root) const {
    const SourceNode* collisions = root.Child("CollisionData");
    const SourceNode* colliders = collisions != nullptr ? collisions->Child("Colliders") : nullptr;
    const SourceNode* points = root.Child("SpawnPoints");
    if (colliders == nullptr || points == nullptr) return;
    bool any = false;
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (const SourceNode& collider : colliders->children) {
      const SourceNode* at = collider.Child("Position");
      const SourceNode* size = collider.Child("Size");
      if (at == nullptr || size == nullptr) continue;
      const auto x = Number(at->Child("X")), y = Number(at->Child("Y"));
      const auto w = Number(size->Child("X")), h = Number(size->Child("Y"));
      // A collider without a full position and size adds nothing to the box, whereas a missing
      // scale or offset falls back to 1 or 0 below.
      if (!x || !y || !w || !h) continue;
      double sx = 1, sy = 1, ox = 0, oy = 0;
      if (const SourceNode* scale = collider.Child("Scale")) {
        sx = Number(scale->Child("X")).value_or(1);
        sy = Number(scale->Child("Y")).value_or(1);
      }
      if (const SourceNode* offset = collider.Child("Offset")) {
        ox = Number(offset->Child("X")).value_or(0);
        oy = Number(offset->Child("Y")).value_or(0);
      }
      // Rotation may turn a box: take its circumscribed square.
      const double halfW = std::fabs(*w * sx) / 2, halfH = std::fabs(*h * sy) / 2;
      // Half the diagonal reaches the corners at any angle. A 6 by 8 box has halves 3 and 4, so r
      // is 5 and a turned box is taken to extend 5 each way.
      const double r = std::sqrt(halfW * halfW + halfH * halfH);
      const bool turned = Number(collider.Child("Rotation")).value_or(0) != 0;
      const double ex = turned ? r : halfW, ey = turned ? r : halfH;
      const double cx = *x + ox, cy = *y + oy;
      // The first usable collider sets the box outright. Merging it with the initial zeros would
      // pull the origin into a box that may lie far from it.
      if (!any) {
        minX = cx - ex, maxX = cx + ex, minY = cy - ey, maxY = cy + ey;
        any = true;
      } else {
        minX = std::min(minX, cx - ex), maxX = std::max(maxX, cx + ex);
        minY = std::min(minY, cy - ey), maxY = std::max(maxY, cy + ey);
      }
    }
    if (!any) return;
    // Edges count as inside. The box spans the colliders together, so a point in a gap between two
    // of them passes.
    auto inside = [&](double px, double py) { return px >= minX && px <= maxX && py >= minY && py <= maxY; };
    auto where = [&](double px, double py) {
      char text[160];
      std::snprintf(text, sizeof text, "(%g, %g) lies outside the map's colliders, x %g to %g, y %g to %g", px, py,
                    minX, maxX, minY, maxY);
      return std::string(text);
    };
    for (const SourceNode& point : points->children) {
      const std::string record = "MapData";
      const SourceNode* xNode = point.Child("PositionX");
      const auto px = Number(xNode), py = Number(point.Child("PositionY"));
      // A point without both coordinates is skipped along with its presets, as their positions are
      // relative to it. Past this test xNode cannot be null, since px was read from it.
      if (!px || !py) continue;
      if (!inside(*px, *py)) {
        Fail(*xNode, record, "spawn point '" + std::string(point.Name()) + "' at " + where(*px, *py));
      }
      const SourceNode* info = point.Child("SpawnInfo");
      if (info == nullptr) continue;
      for (const SourceNode& preset : info->children) {
        const SourceNode* ux = preset.Child("PositionX");
        const auto dx = Number(ux), dy = Number(preset.Child("PositionY"));
        if (!dx || !dy) continue;
        // Preset coordinates are offsets from the spawn point: a point at (10, 0) with a preset at
        // (-3, 2) is tested at (7, 2).
        if (!inside(*px + *dx, *py + *dy)) {
          Fail(*ux, record, "a unit of spawn point '" + std::string(point.Name()) + "' at " + where(*px + *dx, *py + *dy));
        }
      }
    }
  }
};

}  // namespace

// Scans for number literals from left to right without parsing the expression and returns the
// first fault found; an empty string means none was found.
std::string SourceChecks::FormulaFault(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    const bool startsNumber = std::isdigit(static_cast<unsigned char>(c)) != 0 ||
                              (c == '.' && i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])));
    // A number glued to a name ("slot2") is part of the name.
    const bool afterName =
        i > 0 && (std::isalnum(static_cast<unsigned char>(text[i - 1])) != 0 || text[i - 1] == '_' || text[i - 1] == '.');
    if (startsNumber && !afterName) {
      size_t end = i;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) != 0 || text[end] == '.')) ++end;
      if (end < text.size() && (text[end] == 'e' || text[end] == 'E')) {
        size_t exp = end + 1;
        if (exp < text.size() && (text[exp] == '+' || text[exp] == '-')) ++exp;
        // The exponent is taken just when a digit follows the e and its optional sign: "2e+3" is
        // one literal, while in "2e+x" the literal is "2".
        if (exp < text.size() && std::isdigit(static_cast<unsigned char>(text[exp])) != 0) {
          end = exp;
          while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])) != 0) ++end;
        }
      }
      const std::string number = text.substr(i, end - i);
      const double v = std::strtod(number.c_str(), nullptr);
      // strtod gives infinity for "1e999", and "1e39" is finite as a double but above FLT_MAX, so
      // both tests lead to the refusal.
      if (!std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) return number + " is beyond what a 32-bit float holds";
      // The divisor: the first operand after '/' or '%', ignoring spaces and
      // opening parentheses.
      size_t before = i;
      while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '(')) --before;
      // For "x / (0)" the literal starts at 5 and before steps back over the parenthesis and the
      // space to 3, where the character in front is the slash.
      if (before > 0 && (text[before - 1] == '/' || text[before - 1] == '%') && v == 0) {
        size_t after = end;
        while (after < text.size() && text[after] == ' ') ++after;
        // "x / 0" or "x / (0)", not "x / 0.5 * y" nor "x / (0 + y)".
        const bool alone = after >= text.size() || text[after] == ')' || text[after] == '*' || text[after] == '/' ||
                           text[after] == '%' || text[after] == ',';
        if (alone) return "it divides by the constant 0";
      }
      i = end;
      continue;
    }
    // A digit that belongs to a name is skipped with the letters, digits and dots after it, so the
    // 0 in "x / slot0" is not taken for a divisor.
    if (startsNumber) {
      while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) != 0 || text[i] == '.')) ++i;
      continue;
    }
    ++i;
  }
  return {};
}

void SourceChecks::Check(const SourceNode& root, const std::string& source, const std::string& file,
                         std::vector<std::string>& warnings) {
  Checker checker{source, file, warnings};
  // Until a child names a record, messages carry the source name, or "MapData" for a map.
  checker.Walk(root, source.rfind("maps/", 0) == 0 ? std::string("MapData") : source, 0, false);
  // rfind from position 0 is a prefix test. The spawn points come after the walk, so a fault in a
  // single value is reported before one in the layout.
  if (source.rfind("maps/", 0) == 0) checker.SpawnPoints(root);
}

}  // namespace Tools::Content
